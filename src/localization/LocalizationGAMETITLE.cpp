#include "localization/LocalizationGAMETITLE.h"

#include "runtime/Registry.h"

namespace localization {

namespace {

std::shared_ptr<LocalizationGAMETITLE>& slot() {
    static std::shared_ptr<LocalizationGAMETITLE> ins;
    return ins;
}

// Findable by name as soon as the program runs.
const bool registeredByName = (LocalizationGAMETITLE::registerByName(), true);

}  // namespace

std::shared_ptr<LocalizationGAMETITLE> LocalizationGAMETITLE::INS() {
    auto& ins = slot();
    if (!ins) {
        ins = std::make_shared<LocalizationGAMETITLE>(Token{});
        registerByName();
    }
    return ins;
}

void LocalizationGAMETITLE::registerByName() {
    rt::ServiceRegistry::add("LocalizationGAMETITLE", []() -> std::shared_ptr<void> { return INS(); });
}

void LocalizationGAMETITLE::resetForTests() { slot().reset(); }

LocalizationGAMETITLE::LocalizationGAMETITLE(Token) : Localization(2, MENU_ALIGNMENT_LEFT) {
    (void)registeredByName;
    buildCatalogue("LocalizationGAMETITLE");
}

LocalizationGAMETITLE::~LocalizationGAMETITLE() = default;

const std::array<const char*, 159>& LocalizationGAMETITLE::allKeys() {
    static const std::array<const char*, 159> keys = {
        IDS_TR_GAMENAME,
        IDS_TR_BONUS,
        IDS_TR_PLAY,
        IDS_TR_MORE_GAMES,
        IDS_TR_NEXT,
        IDS_TR_SKIP,
        IDS_TR_PLAY_MORE,
        IDS_TR_SHOW,
        IDS_TR_RESET,
        IDS_TR_REPLAY,
        IDS_TR_PRINT,
        IDS_TR_SAVE,
        IDS_TR_MORE_GIRL_GAMES,
        IDS_TR_HELP,
        IDS_TR_MENU,
        IDS_TR_START,
        IDS_TR_TIME,
        IDS_TR_SCORE,
        IDS_TR_HINT,
        IDS_TR_HINTS,
        IDS_TR_COOKING_GAMES,
        IDS_TR_DRESS_UP_GAMES,
        IDS_TR_TIMES_UP,
        IDS_TR_WELL_DONE,
        IDS_TR_BACK,
        IDS_TR_TRY_AGAIN,
        IDS_TR_ON,
        IDS_TR_OFF,
        IDS_TR_DONE,
        IDS_TR_PLAY_AGAIN,
        IDS_TR_HAPPINESS_BAR,
        IDS_TR_RANDOM,
        IDS_TR_RATE_US,
        IDS_TR_RATE_AND_COMMENT,
        IDS_TR_RATE_NOW,
        IDS_TR_NOT_NOW,
        IDS_TR_DO_NOT_ASK_AGAIN,
        IDS_TR_WALLPAPER_SUCCESS,
        IDS_TR_WALLPAPER_SAVED,
        IDS_TR_LOADING,
        IDS_TR_PLEASE_WAIT,
        IDS_TR_EXIT_THE_GAME,
        IDS_TR_YES,
        IDS_TR_NO,
        IDS_TR_RESUME_THE_GAME,
        IDS_TR_LEAVE_THE_GAME,
        IDS_TR_TAP_HERE_TO_RESUME,
        IDS_TR_TAP,
        IDS_TR_LEVEL,
        IDS_TR_RATE_DO_YOU_LIKE_THIS_GAME,
        IDS_TR_RATE_SORRY_TEXT,
        IDS_TR_RATE_LEAVE_YOUR_MESSAGE,
        IDS_TR_CANCEL,
        IDS_TR_SEND,
        IDS_TR_THANK_YOU,
        IDS_TR_RATE_US_IF_YOU_LIKE_THIS_GAME,
        IDS_TR_RATE_SEND_COMMENT,
        IDS_TR_RATE_TYPE_YOUR_MESSAGE,
        IDS_TR_HISTORY,
        IDS_TR_LOAD,
        IDS_TR_WALLPAPER,
        IDS_TR_PHOTO_ALBUM,
        IDS_TR_OK,
        IDS_TR_CLOSE,
        IDS_TR_EASY,
        IDS_TR_HARD,
        IDS_TR_MEDIUM,
        IDS_TR_CHOOSE_A_SLOT,
        IDS_TR_CONTINUE,
        IDS_TR_STORE,
        IDS_TR_MARKET,
        IDS_TR_CHOOSE_AN_IMAGE,
        IDS_TR_BACKGROUND,
        IDS_TR_FANTASTIC,
        IDS_TR_FABULOUS,
        IDS_TR_GREAT_JOB,
        IDS_TR_VERY_GOOD,
        IDS_TR_NICE,
        IDS_TR_AMAZING,
        IDS_TR_AWESOME,
        IDS_TR_EXCELLENT,
        IDS_TR_GREAT_WORK,
        IDS_TR_VERY_NICE,
        IDS_TR_OVERWRITE,
        IDS_TR_BEST_SCORE,
        IDS_TR_WORLD_RANKING,
        IDS_TR_RANK,
        IDS_TR_NEWBIE,
        IDS_TR_ROCKY,
        IDS_TR_VETERAN,
        IDS_TR_MASTER,
        IDS_TR_GOD,
        IDS_TR_SUPER_GOD,
        IDS_TR_AVAILABLE_MINIGAMES,
        IDS_TR_CONGRATULATIONS,
        IDS_TR_GAME_OVER,
        IDS_TR_TRASH,
        IDS_TR_PAUSE,
        IDS_TR_GOAL,
        IDS_TR_TARGET,
        IDS_TR_CHOOSE_MODE,
        IDS_TR_CHOOSE_LEVEL,
        IDS_TR_CHOOSE_RECIPE,
        IDS_TR_TAP_TO_EAT,
        IDS_TR_VOSKARA_1,
        IDS_TR_VOSKARA_2,
        IDS_TR_VOSKARA_3,
        IDS_TR_VOSKARA_4,
        IDS_TR_VOSKARA_5,
        IDS_TR_VOSKARA_6,
        IDS_TR_VOSKARA_7,
        IDS_TR_VOSKARA_8,
        IDS_TR_VOSKARA_9,
        IDS_TR_VOSKARA_10,
        IDS_TR_VOSKARA_11,
        IDS_TR_VOSKARA_12,
        IDS_TR_VOSKARA_13,
        IDS_TR_VOSKARA_14,
        IDS_TR_VOSKARA_15,
        IDS_TR_VOSKARA_16,
        IDS_TR_ARCADE_MODE,
        IDS_TR_STEP,
        IDS_TR_BUY,
        IDS_TR_TOTAL_EARNINGS,
        IDS_TR_COINS,
        IDS_TR_SECONDS,
        IDS_TR_EARNINGS,
        IDS_TR_BUY_TIME,
        IDS_TR_DAY,
        IDS_TR_NEW_ITEM,
        IDS_TR_ARE_YOU_SURE,
        IDS_TR_GOAL_OF_THE_DAY,
        IDS_TR_INSTRUCTIONS,
        IDS_TR_WRONG,
        IDS_TR_COMPLETED,
        IDS_TR_COOKING,
        IDS_TR_FACTORY,
        IDS_TR_DECORATING,
        IDS_TR_SHOP,
        IDS_TR_FREE,
        IDS_TR_ARCADE,
        IDS_TR_STATS,
        IDS_TR_INSTALL,
        IDS_TR_PLAY_MODE,
        IDS_TR_PARTY_MODE,
        IDS_TR_LEADERBOARD,
        IDS_TR_FAILED,
        IDS_TR_BEST_TIME,
        IDS_TR_CURRENT_TIME,
        IDS_TR_NEXT_LEVEL,
        IDS_TR_SAVED_SUCCESSFULLY,
        IDS_TR_WALLPAPER_SUCESSFULLY_SET,
        IDS_TR_NOT_ENOUGH_FREE_SPACE_ON_DISK,
        IDS_TR_COMING_SOON,
        IDS_TR_NEW_RECORD,
        IDS_TR_GIVE_UP,
        IDS_TR_MOVES,
        IDS_TR_BEST,
        IDS_TR_NEW};
    return keys;
}

}  // namespace localization
