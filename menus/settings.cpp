#include "menus/settings.h"

#include "console/attributes.h"
#include "console/console.h"
#include "console/screen_reader.h"
#include "core/text_table.h"

#include <iostream>

void settings(int& viewDistance, TextTable& text, std::string& language) {
    clearConsole();
    showConsoleCursor();
    setConsoleAttribute(attribute::cyan);
    std::cout << "      Enter language:\n";
    narrate("Enter language:");
    std::cin >> language;
    loadLanguagefile(text, language);
    setTerminalNoticeTexts(text[messageEntry::terminalTooSmall], text[messageEntry::terminalHas],
                           text[messageEntry::smallerViewDistance]);
    std::cout << "      Enter view distance:\n";
    narrate("Enter view distance:");
    long long typed = 0;
    const bool read = static_cast<bool>(std::cin >> typed);
    // The language and the view distance may share a line; what follows
    // them is dropped.
    discardTypedLine();
    if (read && typed >= -maxViewDistance && typed <= maxViewDistance) viewDistance = static_cast<int>(typed);
}
