#pragma once
// The app-rater extension with the store's in-app review: counts launches and significant
// events, decides when its conditions are met, shows its own rating dialog and asks for the
// store's in-app review.
//
// Desktop form: unsupported; conditions are never met and every call does nothing.
// Simulated phone: the counts, the player's choices and the in-app review requests are kept
// under the data root. Its dialog and the review sheet are state and events here: the dialog
// sends DIALOG_DISPLAYED on the next turn, then the choice of the setting `dialogChoice`
// (none: the dialog waits for choose()); a review request sends REVIEW_COMPLETE after
// `reviewFrames` frames. The installer store is Google Play on Android, the App Store on iOS.
// Test form: scripted answers and a call log.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "extensions/Reply.h"

namespace extensions {

enum class InstallerStore { Amazon, GooglePlay, AppStore, Unknown };
enum class RaterImplementation { Android, IOS };
enum class RaterChoice { Rate, Later, Never };

// "amazon", "googlePlay", "appStore", "unknown".
const char* installerStoreName(InstallerStore s);
std::optional<InstallerStore> installerStoreFromName(std::string_view name);
// "rate", "later", "never".
const char* raterChoiceName(RaterChoice c);
std::optional<RaterChoice> raterChoiceFromName(std::string_view name);

class IAppRater : public rt::EventDispatcher {
public:
    static constexpr const char* RATE_SELECTED = "rateSelected";
    static constexpr const char* LATER_SELECTED = "laterSelected";
    static constexpr const char* DECLINE_SELECTED = "declineSelected";
    static constexpr const char* DIALOG_DISPLAYED = "dialogDisplayed";
    static constexpr const char* REVIEW_COMPLETE = "reviewComplete";

    virtual bool isSupported() const = 0;
    virtual InstallerStore installerStore() const = 0;
    virtual void setApplicationId(const std::string& appId, RaterImplementation implementation) = 0;
    virtual void retrieveApplicationId() = 0;
    virtual void setAutoPrompt(bool autoPrompt) = 0;
    virtual void setLaunchesUntilPrompt(int n) = 0;
    virtual void setDaysUntilPrompt(int days) = 0;  // negative: days do not count
    virtual void setTimeBeforeReminding(int days) = 0;
    virtual void setSignificantEventsUntilPrompt(int n) = 0;
    virtual void setDialogTitle(const std::string& title) = 0;
    virtual void setDialogMessage(const std::string& message) = 0;
    virtual void setDialogLabels(const std::string& rate, const std::string& later, const std::string& never) = 0;
    virtual bool areRatingConditionsMet() const = 0;
    virtual void userDidSignificantEvent() = 0;
    virtual void applicationLaunched() = 0;
    virtual void showRatingDialog() = 0;
    virtual void rate() = 0;  // opens the store's rating page
    virtual void reset() = 0;
    virtual bool isInAppReviewSupported() const = 0;
    virtual void requestInAppReview() = 0;
};

class DesktopAppRater final : public IAppRater {
public:
    bool isSupported() const override { return false; }
    InstallerStore installerStore() const override { return InstallerStore::Unknown; }
    void setApplicationId(const std::string&, RaterImplementation) override {}
    void retrieveApplicationId() override {}
    void setAutoPrompt(bool) override {}
    void setLaunchesUntilPrompt(int) override {}
    void setDaysUntilPrompt(int) override {}
    void setTimeBeforeReminding(int) override {}
    void setSignificantEventsUntilPrompt(int) override {}
    void setDialogTitle(const std::string&) override {}
    void setDialogMessage(const std::string&) override {}
    void setDialogLabels(const std::string&, const std::string&, const std::string&) override {}
    bool areRatingConditionsMet() const override { return false; }
    void userDidSignificantEvent() override {}
    void applicationLaunched() override {}
    void showRatingDialog() override {}
    void rate() override {}
    void reset() override {}
    bool isInAppReviewSupported() const override { return false; }
    void requestInAppReview() override {}
};

class SimulatedAppRater final : public IAppRater {
public:
    explicit SimulatedAppRater(bool ios);

    // Settings of a run.
    InstallerStore store;
    bool inAppReviewSupported = true;
    std::optional<RaterChoice> dialogChoice;  // what the player picks in the rater's dialog
    int choiceFrames = 30;
    int reviewFrames = 30;
    std::function<long long()> today;  // days since 1970; default: the system clock

    bool isSupported() const override { return true; }
    InstallerStore installerStore() const override { return store; }
    void setApplicationId(const std::string& appId, RaterImplementation implementation) override;
    void retrieveApplicationId() override {}
    void setAutoPrompt(bool autoPrompt) override { autoPrompt_ = autoPrompt; }
    void setLaunchesUntilPrompt(int n) override { launchesUntil_ = n; }
    void setDaysUntilPrompt(int days) override { daysUntil_ = days; }
    void setTimeBeforeReminding(int days) override { remindDays_ = days; }
    void setSignificantEventsUntilPrompt(int n) override { eventsUntil_ = n; }
    void setDialogTitle(const std::string& title) override { title_ = title; }
    void setDialogMessage(const std::string& message) override { message_ = message; }
    void setDialogLabels(const std::string& rate, const std::string& later, const std::string& never) override;
    bool areRatingConditionsMet() const override;
    void userDidSignificantEvent() override;
    void applicationLaunched() override;
    void showRatingDialog() override;
    void rate() override;
    void reset() override;
    bool isInAppReviewSupported() const override { return inAppReviewSupported; }
    void requestInAppReview() override;

    // The player's choice in the dialog that is showing (as its buttons would send it).
    void choose(RaterChoice choice);
    bool dialogShowing() const { return dialogShowing_; }
    int launches() const;
    int significantEvents() const;
    int inAppReviewRequests() const;  // over all runs
    const std::string& dialogTitle() const { return title_; }
    const std::string& dialogMessage() const { return message_; }
    const std::vector<std::string>& dialogLabels() const { return labels_; }

private:
    long long day() const;
    bool autoPrompt_ = true;
    int launchesUntil_ = 3, daysUntil_ = -1, remindDays_ = 1, eventsUntil_ = 0;
    std::string title_, message_;
    std::vector<std::string> labels_;
    bool dialogShowing_ = false;
};

class TestAppRater final : public IAppRater {
public:
    bool supported = true;
    InstallerStore store = InstallerStore::GooglePlay;
    bool conditionsMet = true;
    bool inAppReviewSupported = true;
    Reply dialogReply;  // when DIALOG_DISPLAYED comes after showRatingDialog
    std::optional<RaterChoice> dialogChoice;  // sent right after DIALOG_DISPLAYED
    Reply reviewReply;  // when REVIEW_COMPLETE comes after requestInAppReview
    mutable std::vector<std::string> calls;  // "setLaunchesUntilPrompt 2", "showRatingDialog", ...

    bool isSupported() const override { return supported; }
    InstallerStore installerStore() const override;
    void setApplicationId(const std::string& appId, RaterImplementation implementation) override;
    void retrieveApplicationId() override;
    void setAutoPrompt(bool autoPrompt) override;
    void setLaunchesUntilPrompt(int n) override;
    void setDaysUntilPrompt(int days) override;
    void setTimeBeforeReminding(int days) override;
    void setSignificantEventsUntilPrompt(int n) override;
    void setDialogTitle(const std::string& title) override;
    void setDialogMessage(const std::string& message) override;
    void setDialogLabels(const std::string& rate, const std::string& later, const std::string& never) override;
    bool areRatingConditionsMet() const override;
    void userDidSignificantEvent() override;
    void applicationLaunched() override;
    void showRatingDialog() override;
    void rate() override;
    void reset() override;
    bool isInAppReviewSupported() const override;
    void requestInAppReview() override;
    // Sends the event of a choice, as the dialog's buttons would.
    void choose(RaterChoice choice);
};

}  // namespace extensions
