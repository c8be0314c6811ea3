/*
 * Builds PNG and ICO files in memory and opens loopback sockets for tests. solidPng uses the
 * platform's encoder, while blankPngOfSize writes the chunks itself and so holds just one row of
 * pixels however large the picture is. icoFile encodes its images first, because the directory in
 * front of them needs their sizes and offsets.
 */
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "platform/image/png_encoder.h"
#include "support/test_server.h"

// Returns an empty string when the image cannot be created or encoded.
std::string solidPng(int width, int height, unsigned char r, unsigned char g, unsigned char b,
                     unsigned char a) {
  auto image = platform::Image::create(width, height);
  if (!image) return {};
  image->fill(platform::Rgba{r, g, b, a});
  return platform::encodePng(*image).value_or("");
}

namespace {

// Appends one PNG chunk: length, type, data, checksum, with numbers big-endian. The length counts
// the data alone, but the checksum covers the type too: for IHDR the length is 13 and the CRC runs
// over 17 bytes.
void chunk(std::string& png, const char* type, const std::string& data) {
  auto be32 = [&png](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png += char(v >> shift);
  };
  be32(static_cast<uint32_t>(data.size()));
  std::string body = std::string(type) + data;
  png += body;
  be32(static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string blankPngOfSize(int width, int height) {
  std::string header;
  for (uint32_t v : {uint32_t(width), uint32_t(height)})
    for (int shift = 24; shift >= 0; shift -= 8) header += char(v >> shift);
  // The explicit length keeps the zero bytes, at the first of which a plain literal would end.
  header += std::string("\x08\x06\0\0\0", 5);  // 8-bit RGBA
  // Every row: filter byte 0, then transparent pixels, deflated a row at a time.
  std::string row(1 + 4 * size_t(width), '\0'), data;
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<unsigned char> out(1 << 16);
  // One pass more than there are rows: the last has no input and uses Z_FINISH to end the stream.
  for (int y = 0; y <= height; ++y) {
    z.next_in = reinterpret_cast<Bytef*>(row.data());
    z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
    int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
    // A completely filled buffer may mean that deflate has more to give, so it is called again
    // until some room is left.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      data.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", data);
  chunk(png, "IEND", "");
  return png;
}

namespace {
void le16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void le32(std::string& s, uint32_t v) {
  le16(s, v & 0xFFFF);
  le16(s, v >> 16);
}

// A 32-bit device-independent bitmap as ICO files hold it: colour rows
// bottom-up, then the transparency mask.
std::string icoBitmap(int size, platform::Rgba c) {
  std::string bmp;
  le32(bmp, 40);
  le32(bmp, size);
  le32(bmp, size * 2);  // colour rows plus mask rows
  le16(bmp, 1);
  le16(bmp, 32);
  // Six zero fields of 4 bytes bring the 16 bytes so far to the 40 that the header announces.
  for (int i = 0; i < 6; ++i) le32(bmp, 0);
  for (int i = 0; i < size * size; ++i)
    bmp += std::string{char(c.b), char(c.g), char(c.r), char(c.a)};
  // The mask has one bit per pixel, each row padded to 4 bytes: a size of 16 gives 4 bytes, a size
  // of 48 gives 8.
  int maskRow = ((size + 31) / 32) * 4;
  bmp += std::string(static_cast<size_t>(maskRow) * size, '\0');
  return bmp;
}
}  // namespace

std::string icoFile(const std::vector<IcoImage>& images) {
  std::vector<std::string> data;
  for (const IcoImage& image : images)
    data.push_back(image.png ? solidPng(image.size, image.size, image.colour.r, image.colour.g,
                                        image.colour.b, image.colour.a)
                             : icoBitmap(image.size, image.colour));
  std::string ico;
  le16(ico, 0);
  le16(ico, 1);
  le16(ico, static_cast<uint32_t>(images.size()));
  // Image data starts after the 6-byte header and a 16-byte entry per image, so with two images
  // the first lies at offset 38.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // Width and height have one byte each, and the format writes 256 as 0.
    ico += char(images[i].size >= 256 ? 0 : images[i].size);
    ico += char(images[i].size >= 256 ? 0 : images[i].size);
    ico += char(0);
    ico += char(0);
    le16(ico, 1);
    le16(ico, 32);
    le32(ico, static_cast<uint32_t>(data[i].size()));
    le32(ico, offset);
    offset += static_cast<uint32_t>(data[i].size());
  }
  for (const std::string& d : data) ico += d;
  return ico;
}

std::string solidIco(int size, unsigned char r, unsigned char g, unsigned char b) {
  return icoFile({{size, platform::Rgba{r, g, b, 255}, false}});
}

int listenOnLoopback(int backlog, int* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port was left 0 for the system to choose; getsockname then reads back which one it took.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

int refusingPort() {
  int port = 0;
  // Should listening fail, port stays 0 and that is returned.
  if (int fd = listenOnLoopback(1, &port); fd >= 0) ::close(fd);
  return port;
}
