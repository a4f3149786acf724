#pragma once
// The messages with which handlers refuse a line, for those that several
// handlers give. They are the program's own texts: the report shows them as
// they stand.
namespace sceneport::refusal {

inline constexpr const char* badParameters = "パラメータが不正です";
inline constexpr const char* unexpectedCode = "意図しないコードがあります";
inline constexpr const char* unexpectedLineEnd = "意図しない行終端です";

}  // namespace sceneport::refusal
