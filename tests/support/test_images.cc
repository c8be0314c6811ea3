#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdint>
#include <string>

#include "platform/image.h"
#include "platform/png_encoder.h"
#include "support/test_server.h"

std::string solidPng(int width, int height, unsigned char r, unsigned char g, unsigned char b,
                     unsigned char a) {
  auto image = platform::Image::create(width, height);
  if (!image) return {};
  image->fill(platform::Rgba{r, g, b, a});
  return platform::encodePng(*image).value_or("");
}

std::string solidIco(int size, unsigned char r, unsigned char g, unsigned char b) {
  auto le16 = [](std::string& s, uint16_t v) { s += char(v & 0xFF), s += char(v >> 8); };
  auto le32 = [&](std::string& s, uint32_t v) { le16(s, v & 0xFFFF), le16(s, v >> 16); };
  std::string bmp;
  le32(bmp, 40);
  le32(bmp, size);
  le32(bmp, size * 2);  // colour rows plus mask rows
  le16(bmp, 1);
  le16(bmp, 32);
  le32(bmp, 0);
  le32(bmp, 0);
  le32(bmp, 0);
  le32(bmp, 0);
  le32(bmp, 0);
  le32(bmp, 0);
  for (int i = 0; i < size * size; ++i) bmp += std::string{char(b), char(g), char(r), char(255)};
  int maskRow = ((size + 31) / 32) * 4;
  bmp += std::string(static_cast<size_t>(maskRow) * size, '\0');
  std::string ico;
  le16(ico, 0);
  le16(ico, 1);
  le16(ico, 1);
  ico += char(size);
  ico += char(size);
  ico += char(0);
  ico += char(0);
  le16(ico, 1);
  le16(ico, 32);
  le32(ico, static_cast<uint32_t>(bmp.size()));
  le32(ico, 22);
  return ico + bmp;
}

int refusingPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}
