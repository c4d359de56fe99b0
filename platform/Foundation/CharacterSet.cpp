#include "Foundation/CharacterSet.h"

#include "Foundation/Check.h"

namespace Foundation {

namespace {

constexpr std::string_view s_alphanumerics = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

CharacterSet alphanumericsAnd(std::string_view extra)
{
    std::string all(s_alphanumerics);
    all += extra;
    return CharacterSet(all);
}

} // namespace

CharacterSet::CharacterSet(std::string_view asciiCharacters)
{
    for (char c : asciiCharacters) {
        auto byte = static_cast<unsigned char>(c);
        QS_CHECK(byte < 128, "CharacterSet built from a non-ASCII character");
        m_ascii.set(byte);
    }
}

const CharacterSet& CharacterSet::urlQueryAllowed()
{
    static const CharacterSet set = alphanumericsAnd("-._~!$&'()*+,;=:@/?");
    return set;
}

const CharacterSet& CharacterSet::urlFragmentAllowed()
{
    return urlQueryAllowed();
}

const CharacterSet& CharacterSet::urlPathAllowed()
{
    static const CharacterSet set = alphanumericsAnd("-._~!$&'()*+,=:@/");
    return set;
}

const CharacterSet& CharacterSet::urlHostAllowed()
{
    static const CharacterSet set = alphanumericsAnd("-._~!$&'()*+,;=:[]");
    return set;
}

} // namespace Foundation
