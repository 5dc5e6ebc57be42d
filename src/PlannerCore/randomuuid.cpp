#include "randomuuid.h"

#include <QRandomGenerator>

namespace pemby {

QUuid randomUuid()
{
    // One generator per thread: a generator is not safe to share, and notes may be
    // decoded away from the main thread.
    thread_local QRandomGenerator generator = QRandomGenerator::securelySeeded();
    // The two numbers as the sixteen bytes of the UUID, most significant first.
    const quint64 high = generator.generate64();
    const quint64 low = generator.generate64();
    const auto byte = [low](int at) { return uchar(low >> (56 - 8 * at)); };
    return QUuid(uint(high >> 32), ushort(high >> 16), ushort((high & 0x0FFF) | 0x4000),  // version 4
                 uchar((byte(0) & 0x3F) | 0x80),                                          // RFC 4122 variant
                 byte(1), byte(2), byte(3), byte(4), byte(5), byte(6), byte(7));
}

} // namespace pemby
