/*
 * Turns a consent choice into preference keys and into the packed consent string that is one of
 * their values. keysFor gathers the list and calls tcString, which appends fixed-width fields to a
 * BitWriter and encodes the bits as text at the end. The string carries no field names, so the
 * order and width of the put calls are the format: moving or resizing one shifts everything after
 * it. Both paths use purposeConsents and vendorBits, which keeps the plain keys and the packed
 * string in agreement.
 */
#include "extensions/AdNetworkTcf.h"

#include <cstdint>

namespace extensions {

namespace {

class BitWriter {
public:
    // Appends the highest of the wanted bits first, so put(2, 6) adds 000010. Bits of the value
    // above that width are dropped without notice.
    void put(std::uint64_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1u) != 0);
    }
    void putBits(const std::string& zeroOne) {
        for (char c : zeroOne) bits_.push_back(c == '1');
    }
    // Takes exactly two upper-case letters: "EN" becomes 4 and 13, that is 000100 001101.
    void putLetters(const char* two) {  // each letter 6 bits, A = 0
        put(std::uint64_t(two[0] - 'A'), 6);
        put(std::uint64_t(two[1] - 'A'), 6);
    }
    std::string base64url() const {
        static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        // Padding goes on a copy, so the writer itself stays unchanged. Twelve bits grow to 16,
        // then to 18, and give three digits.
        std::vector<bool> b = bits_;
        while (b.size() % 8) b.push_back(false);  // whole bytes
        while (b.size() % 6) b.push_back(false);
        std::string out;
        for (std::size_t i = 0; i < b.size(); i += 6) {
            int v = 0;
            for (int k = 0; k < 6; ++k) v = v * 2 + (b[i + k] ? 1 : 0);
            out += digits[v];
        }
        return out;
    }

private:
    std::vector<bool> bits_;
};

// '1' at the (1-based) position of the ad network's vendor id when it is allowed.
std::string vendorBits(bool allowed) {
    // The text is exactly as long as the vendor id, so its last character is that vendor's place.
    std::string s(AdNetworkTcf::AD_NETWORK_VENDOR_ID, '0');
    if (allowed) s.back() = '1';
    return s;
}

// Fills up on the right, which keeps the first purposes in front: "11" padded to 12 is
// "110000000000". A longer text would be cut.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, '0');
    return s;
}

}  // namespace

// Storage without personalisation gives "10000000000": the first place is overwritten after the
// other flag has filled the whole text.
std::string AdNetworkTcf::purposeConsents(const TcfChoice& c) {
    std::string s(PURPOSES, c.personalised ? '1' : '0');
    s[0] = c.storeAndAccess ? '1' : '0';
    return s;
}

std::string AdNetworkTcf::tcString(const TcfChoice& c, long long nowMs) {
    // The string counts time in tenths of a second, so 1234 ms becomes 12. Zero or negative times
    // become 0 instead of wrapping to a huge unsigned number.
    const std::uint64_t deciseconds = nowMs > 0 ? std::uint64_t(nowMs / 100) : 0;
    BitWriter w;
    w.put(2, 6);                      // version
    w.put(deciseconds, 36);           // created
    w.put(deciseconds, 36);           // last updated
    w.put(CMP_SDK_ID, 12);
    w.put(CMP_SDK_VERSION, 12);
    w.put(1, 6);                      // consent screen
    w.putLetters("EN");
    w.put(150, 12);                   // vendor list version
    w.put(POLICY_VERSION, 6);
    w.put(1, 1);                      // service specific
    w.put(0, 1);                      // standard texts
    w.putBits(pad(c.personalised ? "11" : "00", 12));          // special features
    w.putBits(pad(purposeConsents(c), 24));                    // purpose consents
    w.putBits(pad(PURPOSE_LEGITIMATE_INTERESTS, 24));          // purpose legitimate interests
    w.put(0, 1);                      // purpose one treatment
    w.putLetters("AA");               // publisher country
    const bool vendorConsent = c.storeAndAccess && c.personalised;
    // The 16-bit number announces how many vendor bits follow the 0 flag, so it must equal the
    // length of vendorBits.
    w.put(AD_NETWORK_VENDOR_ID, 16);  // vendor consents: bit field
    w.put(0, 1);
    w.putBits(vendorBits(vendorConsent));
    w.put(AD_NETWORK_VENDOR_ID, 16);  // vendor legitimate interests: bit field
    w.put(0, 1);
    w.putBits(vendorBits(true));
    w.put(0, 12);                     // publisher restrictions
    return w.base64url();
}

TcfKeys AdNetworkTcf::keysFor(const TcfChoice& c, long long nowMs) {
    const std::string purposes = purposeConsents(c);
    return {
        {"IABTCF_CmpSdkID", CMP_SDK_ID},
        {"IABTCF_CmpSdkVersion", CMP_SDK_VERSION},
        {"IABTCF_PolicyVersion", POLICY_VERSION},
        {"IABTCF_gdprApplies", 1},
        {"IABTCF_PublisherCC", std::string("AA")},
        {"IABTCF_PurposeOneTreatment", 0},
        {"IABTCF_UseNonStandardTexts", 0},
        {"IABTCF_TCString", tcString(c, nowMs)},
        {"IABTCF_VendorConsents", vendorBits(c.storeAndAccess && c.personalised)},
        {"IABTCF_VendorLegitimateInterests", vendorBits(true)},
        {"IABTCF_PurposeConsents", purposes},
        {"IABTCF_PurposeLegitimateInterests", std::string(PURPOSE_LEGITIMATE_INTERESTS)},
        {"IABTCF_SpecialFeaturesOptIns", std::string(c.personalised ? "11" : "00")},
        {"IABTCF_PublisherConsent", purposes},
        {"IABTCF_PublisherLegitimateInterests", std::string(PURPOSE_LEGITIMATE_INTERESTS)},
        {"IABTCF_PublisherCustomPurposesConsents", std::string()},
        {"IABTCF_PublisherCustomPurposesLegitimateInterests", std::string()},
    };
}

std::pair<std::string, TcfValue> AdNetworkTcf::gdprAppliesKey(bool applies) { return {"IABTCF_gdprApplies", applies ? 1 : 0}; }

std::vector<std::string> AdNetworkTcf::allKeys() {
    std::vector<std::string> out;
    // The key names do not depend on the choice or the time, so a throwaway default form yields
    // the list and a key added to keysFor is included here too.
    for (auto& [k, v] : keysFor({}, 0)) out.push_back(k);
    return out;
}

}  // namespace extensions
