#pragma once
// The displayed trace leaving the program: handed to the plot tool, or printed.

// File > Export to Graphyte: offers to start the plot tool, which pastes the trace
// on screen over the conversation service.
void exportToGraphyte();

// File > Print Graph: prints the current window's graph in black on white and puts
// its colours back afterwards. A print to a file (PDF) that could not be written is
// reported with the file's path.
void printGraph();
