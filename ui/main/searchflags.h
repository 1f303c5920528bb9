// The two process-wide search flags shared by the search box, the word list and the translate command.
#pragma once

// Whether the most recent search (or list pick) positioned the word list on a headword.
inline bool LastLocateFound = false;
// Set by a list pick so that the search-box change the pick itself causes does not search again.
inline bool SkipNextSearch = false;
