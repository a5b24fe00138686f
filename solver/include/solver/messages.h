// The program's own messages, shared by the window and velmora-solve. They are
// Polish, as every text of the program is, and are shown exactly as they stand.
#pragma once

// The arrays for the system could not be allocated; also any other
// allocation that fails during a command.
inline constexpr const char* kNoMemoryMessage = "Zbyt duży rozmiar tablicy";

// A data file whose line count is n(n + 1) for no n from 2 to 1000.
inline constexpr const char* kWrongLineCountMessage = "Nieprawidłowa ilość danych w pliku";

// The product of the pivots is zero.
inline constexpr const char* kSingularMessage =
    "Rząd układu nie jest równy liczbie niewiadomych.\nProszę podać inny układ równań.";
