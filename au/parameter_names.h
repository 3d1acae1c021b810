// The parameters' names as the Audio Unit presents them: constant strings,
// fixed for the life of the process and never released, in ID order. Their
// text is the parameter table's; none is written here.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "core/parameters.h"
#include "platform/coreaudio/core_foundation.h"

namespace ferrowind::au {

namespace detail {

// CFSTR takes a character array, the core's table holds pointers: the name
// at `Index`, copied into an array of its own length at compile time.
template <int Index, std::size_t... I>
inline constexpr char kParameterNameText[] = {ferrowind::kParameterNames[Index][I]..., '\0'};

template <int Index, std::size_t... I>
consteval CFStringRef parameterName(std::index_sequence<I...>) {
    return CFSTR((kParameterNameText<Index, I...>));  // parenthesised for the comma
}

template <int Index>
inline constexpr CFStringRef kParameterName = parameterName<Index>(
    std::make_index_sequence<std::char_traits<char>::length(ferrowind::kParameterNames[Index])>());

template <std::size_t... Index>
consteval std::array<CFStringRef, sizeof...(Index)> nameTable(std::index_sequence<Index...>) {
    return {kParameterName<Index>...};
}

}  // namespace detail

// Every name, in ID order.
inline constexpr std::array<CFStringRef, ferrowind::kParameterCount> kParameterNameTable =
    detail::nameTable(std::make_index_sequence<ferrowind::kParameterCount>());

inline constexpr CFStringRef kParameterAName = detail::kParameterName<0>;
inline constexpr CFStringRef kParameterBName = detail::kParameterName<1>;
inline constexpr CFStringRef kParameterCName = detail::kParameterName<2>;
inline constexpr CFStringRef kParameterDName = detail::kParameterName<3>;
inline constexpr CFStringRef kParameterEName = detail::kParameterName<4>;
inline constexpr CFStringRef kParameterFName = detail::kParameterName<5>;
inline constexpr CFStringRef kParameterGName = detail::kParameterName<6>;
inline constexpr CFStringRef kParameterHName = detail::kParameterName<7>;
inline constexpr CFStringRef kParameterIName = detail::kParameterName<8>;
inline constexpr CFStringRef kParameterJName = detail::kParameterName<9>;

}  // namespace ferrowind::au
