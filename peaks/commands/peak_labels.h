#pragma once
// "__Label" of the peak list: each checked peak gets its "m/z, abundance" text on the current
// spectrum window's graph, recorded in the annotation table and shown in its listing.

// Labels the checked rows among the first rowCount rows of the peak list. The m/z and the
// scaled abundance come from the labels of the hidden peak columns, rounded to the decimals
// of the preferences (1 to 8 for the m/z, 1 to 4 for the abundance; any other setting rounds
// to a whole number). A label at or above the graph's y maximum / 1.1 raises the maximum to
// 1.1 times its height. The first label already on the graph at the same place ends the
// pass. With no checked row nothing is drawn and the listing is not opened.
void LabelPeaks(int rowCount);
