#pragma once
// The values a record is written from (output items) or read into (input targets). A layout
// or a free-form read consumes them in order; an array counts as its elements, one by one.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace aq {

enum class ItemKind : std::uint8_t { Int, Real, Double, Text, IntArray, RealArray, DoubleArray };

struct OutItem {
  ItemKind kind;
  std::size_t count = 1;  // elements of an array item
  union {
    std::int32_t i;
    float f;
    double d;
    const std::int32_t* ip;
    const float* fp;
    const double* dp;
  };
  std::string_view text{};

  OutItem(int v) : kind(ItemKind::Int), i(v) {}
  OutItem(float v) : kind(ItemKind::Real), f(v) {}
  OutItem(double v) : kind(ItemKind::Double), d(v) {}
  OutItem(const char* s) : kind(ItemKind::Text), i(0), text(s) {}
  OutItem(std::string_view s) : kind(ItemKind::Text), i(0), text(s) {}
  OutItem(const std::string& s) : kind(ItemKind::Text), i(0), text(s) {}
  OutItem(std::span<const std::int32_t> a) : kind(ItemKind::IntArray), count(a.size()), ip(a.data()) {}
  OutItem(std::span<const float> a) : kind(ItemKind::RealArray), count(a.size()), fp(a.data()) {}
  OutItem(std::span<const double> a) : kind(ItemKind::DoubleArray), count(a.size()), dp(a.data()) {}
  OutItem(std::span<std::int32_t> a) : OutItem(std::span<const std::int32_t>(a)) {}
  OutItem(std::span<float> a) : OutItem(std::span<const float>(a)) {}
  OutItem(std::span<double> a) : OutItem(std::span<const double>(a)) {}
};

// An input target. Text targets receive the field as read (width w for Aw, the rest of the
// record for a bare A in a layout; the next value in free form).
struct InItem {
  ItemKind kind;
  std::size_t count = 1;
  void* p;

  InItem(int& v) : kind(ItemKind::Int), p(&v) {}
  InItem(float& v) : kind(ItemKind::Real), p(&v) {}
  InItem(double& v) : kind(ItemKind::Double), p(&v) {}
  InItem(std::string& s) : kind(ItemKind::Text), p(&s) {}
  InItem(std::span<std::int32_t> a) : kind(ItemKind::IntArray), count(a.size()), p(a.data()) {}
  InItem(std::span<float> a) : kind(ItemKind::RealArray), count(a.size()), p(a.data()) {}
  InItem(std::span<double> a) : kind(ItemKind::DoubleArray), count(a.size()), p(a.data()) {}
};

}  // namespace aq
