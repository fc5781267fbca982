/*
 * Defines the window gesture, zoom and trace-style globals and sets them back together; each
 * default is used in both the initialiser and the reset, so a new global needs a line in both.
 */
#include "program/window_state.h"

int gCtrlZoomPending = kDefaultCtrlZoomPending;
int gRightDragPending = kDefaultRightDragPending;
int gRightPressPixelX = kDefaultRightPressPixelX;
double gRightDragStartX = kDefaultRightDragX;
double gRightDragEndX = kDefaultRightDragX;
int gMassRangeZoomPending = kDefaultMassRangeZoomPending;
int gTraceStyleReset = kDefaultTraceStyleReset;
int gRedrawPlotStyle = kDefaultRedrawPlotStyle;

// Clearing the pending flags here also drops a gesture whose button release has not arrived.
void resetWindowState() {
    gCtrlZoomPending = kDefaultCtrlZoomPending;
    gRightDragPending = kDefaultRightDragPending;
    gRightPressPixelX = kDefaultRightPressPixelX;
    gRightDragStartX = kDefaultRightDragX;
    gRightDragEndX = kDefaultRightDragX;
    gMassRangeZoomPending = kDefaultMassRangeZoomPending;
    gTraceStyleReset = kDefaultTraceStyleReset;
    gRedrawPlotStyle = kDefaultRedrawPlotStyle;
}
