#include "platform/desktop/Png.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace desktop {

namespace {

// CRC-32 as PNG chunks carry it (ISO 3309, reflected polynomial 0xEDB88320).
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t value = 0; value < 256; ++value) {
    std::uint32_t crc = value;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    table[value] = crc;
  }
  return table;
}();

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) crc = kCrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// The checksum that ends a zlib stream.
std::uint32_t Adler32(std::string_view bytes) {
  constexpr std::uint32_t kModulus = 65521;
  // 5552 bytes is the longest run whose sums cannot overflow 32 bits before the modulus.
  constexpr std::size_t kRun = 5552;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::size_t start = 0; start < bytes.size(); start += kRun) {
    for (char c : bytes.substr(start, kRun)) {
      a += static_cast<unsigned char>(c);
      b += a;
    }
    a %= kModulus;
    b %= kModulus;
  }
  return b << 16 | a;
}

void AppendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t checked = out.size();
  out += type;
  out += data;
  AppendBigEndian(out, Crc32(std::string_view(out).substr(checked)));
}

// A zlib stream of stored deflate blocks: icons are small, and a shell
// writes them once.
std::string ZlibStored(std::string_view data) {
  std::string stream = {'\x78', '\x01'};  // deflate, 32 KiB window; the check bits make it a multiple of 31
  constexpr std::size_t kBlock = 65535;
  std::size_t start = 0;
  do {
    const std::size_t length = std::min(kBlock, data.size() - start);
    const bool last = start + length == data.size();
    stream += static_cast<char>(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    stream += static_cast<char>(length & 0xFF);
    stream += static_cast<char>(length >> 8);
    stream += static_cast<char>(~length & 0xFF);
    stream += static_cast<char>(~length >> 8 & 0xFF);
    stream += data.substr(start, length);
    start += length;
  } while (start < data.size());
  AppendBigEndian(stream, Adler32(data));
  return stream;
}

}  // namespace

std::string EncodePng(const Image& image) {
  if (image.Width <= 0 || image.Height <= 0 ||
      image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height))
    return {};

  // Each row: filter type 0 (none), then red, green, blue and alpha of each pixel.
  const std::size_t width = static_cast<std::size_t>(image.Width);
  std::string rows;
  rows.reserve((width * 4 + 1) * static_cast<std::size_t>(image.Height));
  for (std::size_t at = 0; at < image.Pixels.size(); ++at) {
    if (at % width == 0) rows += '\0';
    const std::uint32_t pixel = image.Pixels[at];
    for (int shift : {16, 8, 0, 24}) rows += static_cast<char>(pixel >> shift & 0xFF);
  }

  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(image.Width));
  AppendBigEndian(header, static_cast<std::uint32_t>(image.Height));
  header += {'\x08', '\x06', '\0', '\0', '\0'};  // 8 bits, RGBA, deflate, adaptive filters, not interlaced

  std::string png = "\x89PNG\r\n\x1A\n";
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", ZlibStored(rows));
  AppendChunk(png, "IEND", {});
  return png;
}

}  // namespace desktop
