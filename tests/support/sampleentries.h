// A small dictionary that shows most of what the search rules must get right, shared by the suites that run
// the same entries through several stores. acr_wt_ru (tj-ru): codes 1..n in this order. Capitals, Tajik
// letters, a headword with trailing blanks, repeated headwords, words that fold together, and articles for
// the search inside them.
#pragma once

#include "tests/support/storefixture.h"

namespace sample {

inline const Entries kTajikRussian = {
    {"китоб", "сущ.\\n1. книга\\n2. письмо\\n\\tкитоби дарсӣ — учебник"}, // 1
    {"дарсӣ", "учебный\\nкитоби дарсӣ — учебник"},                        // 2
    {"ҷавоб", "ответ\\nҷавоб додан — отвечать"},                          // 3
    {"мактаб", "школа"},                                                  // 4
    {"арча", "ель, Ёлка"},                                                // 5
    {"дарё", "река\\nбольшая вода"},                                      // 6
    {"обҳо", "вода, воды, водная гладь морей и рек"},                     // 7
    {"об", "вода"},                                                       // 8
    {"қалам", "каранда́ш «Қалам»"},                                        // 9
    {"Тоҷикистон", "Таджикистан"},                                        // 10
    {"китобхона", "библиотека"},                                          // 11
    {"чавоб", "(ошибочное написание)"},                                   // 12
    {"кит  ", "кит (с пробелами)"},                                       // 13
    {"об", "вода (второе значение)"},                                     // 14
    {"ёр", "друг"},                                                       // 15
    {"Ёр", "Друг (с заглавной)"},                                         // 16
};
inline const Entries kRussianTajik = {{"учебник", "китоби дарсӣ"},
                                      {"вода", "об\\nоби нушокӣ"},
                                      {"школа", "мактаб"},
                                      {"Вода", "Об"},
                                      {"ёлка", "арча"}};

} // namespace sample
