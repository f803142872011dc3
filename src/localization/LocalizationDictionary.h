#pragma once
// A key-to-text map filled from one text table, with an optional fallback dictionary.
//
// Table format: UTF-8 with a byte-order mark, CR LF line ends, "key=text" lines, "/" or
// space at the start of a line marks a comment, a backslash in a text is a line break.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace localization {

class LocalizationDictionary {
public:
    static constexpr const char* LOG_PREFIX = "[!!!LOCALISATION ERROR!!!] ";

    LocalizationDictionary();
    virtual ~LocalizationDictionary();
    LocalizationDictionary(const LocalizationDictionary&) = delete;
    LocalizationDictionary& operator=(const LocalizationDictionary&) = delete;

    // The text of a key: the current table's non-empty text, else the fallback's answer.
    // none: the key is in neither table; "": it is there with an empty text.
    std::optional<std::string> getTxt(const std::string& key) const;

    // The text of the table asset `name` (assets/text/<name>.txt) with a leading byte-order
    // mark dropped; an asset that cannot be read is logged and read as "".
    static std::string readTableAsset(const std::string& name);
    // Bytes decoded as a table text: a leading UTF-8 byte-order mark is dropped.
    static std::string decodeTable(std::string bytes);

protected:
    // Replaces the map by the entries of a whole table text.
    void parseAndFillDic(const std::string& text);
    // Sets the fallback from a table asset (made on first use, then parsed again).
    void reserveDictionary(const std::string& assetName);
    // Logs duplicate constants, constants without a text and texts without a constant.
    void checkForError(const std::vector<std::string>& keys) const;

    const std::map<std::string, std::string>& entries() const { return dic_; }

private:
    std::map<std::string, std::string> dic_;
    std::unique_ptr<LocalizationDictionary> reserve_;
};

}  // namespace localization
