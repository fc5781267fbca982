/*
 * Counts the KENDRICK_NUMBER rows that have empty text, and passes the older error display
 * straight on to display_error.
 */
#include "formula/commands/kendrick_list_helpers.h"

#include <string>

#include "formula/commands/series_assignment_commands.h"
#include "platform/ui/ui.h"

#include "panels/roroziri.h"

int display_error2(const SpectrumRecord& record) {
    return display_error(record);
}

int GetBlankLines(int panel) {
    int count = 0;
    if (ui::getNumListItems(panel, KENDRICK_NUMBER, count) != ui::UIE_OK)
        return 0;
    int blank = 0;
    for (int i = 0; i < count; ++i) {
        std::string text;
        // A row whose label cannot be read is not counted as blank.
        if (ui::getLabelFromIndex(panel, KENDRICK_NUMBER, i, text) == ui::UIE_OK && text.empty())
            ++blank;
    }
    return blank;
}
