#pragma once
// Two older helpers of the Kendrick views: the error columns of the Kendrick table in their
// earlier form, and the count of empty rows of the KENDRICK list.
#include "spectrum/spectrum_record.h"

// The earlier form of display_error (formula/commands/series_assignment_commands.h): the
// DBE, formula and ppm-error columns of the Kendrick table, the dark-red marks of errors
// beyond the tolerance, and a member lying more than 14 above the member before it in its
// series marked red and bold in its formula cell. The reached form does all of this, so
// this is that form. Returns 0.
int display_error2(const SpectrumRecord& record);

// The number of rows of the KENDRICK list (KENDRICK_NUMBER of `panel`) whose text is empty:
// the blank rows between series. The asterisk row and record rows do not count; 0 when the
// panel is not loaded.
int GetBlankLines(int panel);
