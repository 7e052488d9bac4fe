#pragma once

#include <string_view>

// The headers of the tables of measurements, one for each column the totals window shows or an
// export writes. An export gives each duration twice: as H:MM:SS under its own header, then in
// whole seconds under the header with ", с".
namespace journal::columns {

inline constexpr std::string_view kProcedure = "Процедура";
inline constexpr std::string_view kDay = "День";
inline constexpr std::string_view kCount = "Измерений";
inline constexpr std::string_view kTotal = "Всего";
inline constexpr std::string_view kTotalSeconds = "Всего, с";
inline constexpr std::string_view kMean = "Среднее";
inline constexpr std::string_view kMeanSeconds = "Среднее, с";
inline constexpr std::string_view kShortest = "Кратчайшее";
inline constexpr std::string_view kShortestSeconds = "Кратчайшее, с";
inline constexpr std::string_view kLongest = "Самое долгое";
inline constexpr std::string_view kLongestSeconds = "Самое долгое, с";
inline constexpr std::string_view kStart = "Начало";
inline constexpr std::string_view kEnd = "Конец";
inline constexpr std::string_view kDuration = "Длительность";
inline constexpr std::string_view kDurationSeconds = "Длительность, с";
inline constexpr std::string_view kNote = "Заметка";

} // namespace journal::columns
