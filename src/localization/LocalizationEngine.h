#pragma once
// The localization engine shared by the game's `Localization` and the publisher's
// `LocalizationTal`: the language list, the language choice and its store, and the fitting
// of texts into fixed text fields. Every field it fills is remembered (weakly) with the
// parameters of its first fill and filled again after each language change.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "localization/LocLanguage.h"
#include "localization/LocalizationDictionary.h"
#include "runtime/Display.h"

namespace rt {
class TextField;
class MovieClip;
struct TextFormat;
}  // namespace rt

namespace localization {

class TextMeasure;

class LocalizationEngine : public LocalizationDictionary {
public:
    static constexpr const char* MENU_ALIGNMENT_LEFT = "menuAlignmentLeft";
    static constexpr const char* MENU_ALIGNMENT_CENTER = "menuAlignmentCenter";
    static constexpr const char* CASE_UP = "caseUp";
    static constexpr const char* CASE_LOW = "caseLow";
    static constexpr const char* CASE_NO = "caseNo";
    static constexpr const char* CASE_UP_FIRST_ALL = "caseUpFirstAll";
    static constexpr const char* CASE_UP_FIRST = "caseUpFirst";
    // Added to every measured width in the wrapping.
    static constexpr int WIDTH_MARGIN = 0;
    // The local store and key of the last chosen language code.
    static constexpr const char* STORE_NAME = "localization";
    static constexpr const char* STORE_KEY = "loc";

    ~LocalizationEngine() override;

    // Chooses the stored language, else the device language, else row 1, and changes to it.
    void loadCookiesOrUseOSlangOrSetDefault();

    // Fits the text of a key into a field and registers the field (first call only).
    void locText(const std::shared_ptr<rt::TextField>& tf, const std::string& dicKey, int maxLine = 3,
                 bool setY = true, const std::string& toCase = CASE_NO, bool toCenter = true);
    void lcTxt(const std::shared_ptr<rt::TextField>& tf, const std::string& dicKey, int maxLine = 3,
               const std::string& toCase = CASE_NO);
    // Fits a given text into a field; `size` -1 starts from the field's own size.
    void writeInArea(const std::shared_ptr<rt::TextField>& tf, const std::string& str, int maxLine = 1,
                     double size = -1, bool toCenter = true, bool setY = true, bool fromLoc = false);

    // Fills every locText field again (last registered first), then every area field.
    void redrawTextFieldsText();
    void redrawTextFieldsText(rt::Event&) { redrawTextFieldsText(); }
    // Fills every area field again (last registered first).
    void redrawAreas();

    // The language selector after filling every field again; none where there is none.
    virtual rt::DisplayObjectPtr mcComboBox() = 0;

    // Makes a two-frame clip behave as a button (hand cursor, frame 2 while hovered).
    void mcToBtn(const std::shared_ptr<rt::MovieClip>& clip);

    // Called after every language change when set.
    std::function<void()> changeLangEvent;

    const LocLanguage* currentLanguage() const { return langNow_; }
    const std::vector<std::unique_ptr<LocLanguage>>& languages() const { return arrLang_; }
    // Font-size offset of the current language (0 without one).
    int sizeAdditive() const;

    // Live fields in the locText list and in the area list (dead ones are dropped).
    std::size_t redrawListSize();
    std::size_t areaListSize();

    // Forgets the measured widths kept between fits (benchmarks of first fits).
    void clearMeasureMemo();

    // Upper-, lower- or word-start case of a text by code point; unknown modes leave it.
    static std::string applyCase(const std::string& text, const std::string& toCase);

protected:
    LocalizationEngine(const char* logLine, int flagColumnNum, std::string alignment);

    // Adds every language of the list from the tables <catalogue>_<suffix>, chooses the
    // language and sets the fallback to the first table.
    void buildCatalogue(const std::string& catalogueName);
    void addLanguage(const std::string& assetName, const std::string& iconLabel, const std::string& shortCode,
                     const std::string& longName);
    void changeLang(const LocLanguage& lang);
    // Takes a field out of the area list (its record stays).
    void removeFromAreaList(const rt::TextField* tf);

    // Hooks of the concrete engines.
    virtual void languageAdded(const LocLanguage& lang) {}
    virtual void languageChanged(const LocLanguage& lang) {}

    int flagColumnNum() const { return flagColumnNum_; }
    const std::string& alignment() const { return alignment_; }

private:
    struct LocRecord {
        std::string dicKey;
        int centerLine = 0;
        int maxLine = 1;
        std::string toCase;
        int startSize = 0;
        bool toCenter = true;
    };
    struct AreaRecord {
        std::string text;
        double centerLine = 0;
        int maxLine = 1;
        double startSize = 0;
        bool toCenter = true;
    };
    // A field held weakly; `raw` is its identity, compared only while the field lives.
    struct FieldRef {
        std::weak_ptr<rt::TextField> field;
        const rt::TextField* raw = nullptr;
    };
    template <class R> struct FieldList {
        std::vector<FieldRef> list;                     // in the order of first listing
        std::vector<std::pair<FieldRef, R>> records;    // the record of each field
        void prune();
        bool listed(const rt::TextField* tf) const;
        R* record(const rt::TextField* tf);
        void setRecord(const std::shared_ptr<rt::TextField>& tf, R r);
        std::vector<std::shared_ptr<rt::TextField>> liveFields() const;
    };

    int claclLen(rt::TextField& tf, const rt::TextFormat& format);
    static double ratioAD(const rt::TextField& tf);
    void storeChoice(const std::string& code);

    std::vector<std::unique_ptr<LocLanguage>> arrLang_;
    const LocLanguage* langNow_ = nullptr;
    double dSclX_ = 1;
    FieldList<LocRecord> redrawList_;
    FieldList<AreaRecord> redrawListAreas_;
    std::vector<std::weak_ptr<rt::MovieClip>> buttonClips_;  // clips marked by mcToBtn
    int flagColumnNum_;
    std::string alignment_;
    std::unique_ptr<TextMeasure> measure_;
};

}  // namespace localization
