#pragma once
// What the simulated phone's app rater draws, on top of the stage, in the look of a system
// sheet:
//
//   rater_dialog     the rater's own rating dialog: its title, message and three buttons
//     rater_rate     rate now (the player's choice Rate)
//     rater_later    later
//     rater_never    never ask again
//   review_sheet     the store's in-app review sheet: five stars and "Submit", shown from the
//                    request until the review completes
#include <string>
#include <vector>

namespace extensions {

class SimulatedAppRater;

struct AppRaterSheets {
    static constexpr const char* DIALOG_NAME = "rater_dialog";
    static constexpr const char* REVIEW_NAME = "review_sheet";

    static void showDialog(SimulatedAppRater& rater, const std::string& title, const std::string& message,
                           const std::vector<std::string>& labels);
    static void hideDialog();
    static void showReview(bool appStore);
    static void hideReview();
};

}  // namespace extensions
