#include "randomuuid.h"

#include <QRandomGenerator>

#include <array>

namespace pemby {

namespace {

// xoshiro256**: 256 bits of state, far more than the ids a session makes could
// exhaust, and a few instructions per 64 bits.
class Xoshiro256 {
public:
    Xoshiro256()
    {
        // All zeros is the one state it cannot leave; the system never gives that.
        do {
            QRandomGenerator::system()->fillRange(s_.data(), s_.size());
        } while (s_[0] == 0 && s_[1] == 0 && s_[2] == 0 && s_[3] == 0);
    }

    quint64 next()
    {
        const quint64 result = rotl(s_[1] * 5, 7) * 9;
        const quint64 t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

private:
    static quint64 rotl(quint64 x, int k) { return (x << k) | (x >> (64 - k)); }
    std::array<quint64, 4> s_{};
};

} // namespace

QUuid randomUuid()
{
    // One generator per thread: notes may be decoded away from the main thread.
    thread_local Xoshiro256 generator;
    // The two numbers as the sixteen bytes of the UUID, most significant first, made
    // into its fields directly: every thing of a file read gets one.
    const quint64 high = generator.next();
    const quint64 low = generator.next();
    const auto byte = [low](int at) { return uchar(low >> (56 - 8 * at)); };
    return QUuid(uint(high >> 32), ushort(high >> 16), ushort((high & 0x0FFF) | 0x4000),  // version 4
                 uchar((byte(0) & 0x3F) | 0x80),                                          // RFC 4122 variant
                 byte(1), byte(2), byte(3), byte(4), byte(5), byte(6), byte(7));
}

} // namespace pemby
