/*
 * Builds a PNG by hand. Each RGBA row gets a zero filter byte in front of it, and the rows are
 * deflated through qCompress. The result is wrapped in the signature and the IHDR, IDAT and IEND
 * chunks, each closed by a CRC-32.
 */
#include "platform/pngencode.h"

#include <QByteArray>
#include <array>

namespace platform {

namespace {

// Uses the reflected CRC-32 polynomial 0xEDB88320, with a table built on the first call. The input
// and output are both inverted, so passing an earlier result as crc continues that checksum.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length field counts only the data, while the CRC covers the four type bytes and the data.
// That is why the CRC starts at start and spans size + 4 bytes.
void chunk(Bytes& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    put32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put32(out, crc32(out.data() + start, size + 4));
}

} // namespace

Bytes encodePng(int width, int height, const std::uint8_t* pixels, std::ptrdiff_t bytesPerLine) {
    Bytes header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    // 8 bits a sample, red-green-blue-alpha, deflate, adaptive filters, no interlace.
    header.insert(header.end(), {8, 6, 0, 0, 0});

    // Each row unfiltered, after its filter byte.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    QByteArray raw;
    raw.reserve(static_cast<qsizetype>((row + 1) * static_cast<std::size_t>(height)));
    for (int y = 0; y < height; ++y) {
        raw.append('\0');
        // Each row copies only width × 4 bytes. Any padding up to bytesPerLine is skipped.
        raw.append(reinterpret_cast<const char*>(pixels + y * bytesPerLine), static_cast<qsizetype>(row));
    }
    // qCompress gives a zlib stream after four bytes of the uncompressed size.
    const QByteArray deflated = qCompress(raw, 9);
    // Skipping Qt's four-byte size prefix leaves the zlib stream that IDAT holds.
    const auto* stream = reinterpret_cast<const std::uint8_t*>(deflated.constData()) + 4;

    static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes out(std::begin(signature), std::end(signature));
    chunk(out, "IHDR", header.data(), header.size());
    chunk(out, "IDAT", stream, static_cast<std::size_t>(deflated.size() - 4));
    // IEND carries no data, so its CRC covers only the type bytes.
    chunk(out, "IEND", nullptr, 0);
    return out;
}

} // namespace platform
