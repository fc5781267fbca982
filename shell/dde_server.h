// Quorvane's conversation service "VURO Analysis": it hands the trace on
// screen and a few values of the current spectrum to other programs as text.
//
// Topics and items (the topic compared exactly, case-sensitively):
//   "Screen_View"  "Count"   gScreenCount as an integer
//                  "X Data"  gScreenX, largest x first
//                  "Y Data"  gScreenY, in the order of "X Data"
//   "Screen_Data"  "Count"   number of points of the current window's displayed range
//                  "X Data"  m/z of those points, highest point first
//                  "Y Data"  their samples relative to the largest, highest point first
//   "Data"         "name:start,end"  a name holding "Y" (any case): samples
//                  start..end relative to the largest, end first; a name holding
//                  "bandwidth" (any case): the bandwidth; both: both, in that order
// Anything else gets no reply. "Data" and "Screen_Data" requests without a
// current window, or for points outside the samples, get the empty text.
//
// Replies are text: an integer as "%i ", each value rounded to single
// precision in fixed-point form with six decimals and one blank; nothing else.
// A reply is built in gDdeReplyBuffer (program/shell_state.h) and sent with its NUL.
// A reply of more than a few thousand values is not built here: the service
// makes and sends it piece by piece off the user-interface thread, from a
// snapshot of the values taken when the request is served (the screen arrays
// shared as they stand, other values copied), so a long trace never holds the
// interface. A reply beyond the largest reply the service carries is refused
// without a message, and the client gets no reply: at once, before anything
// is built, when its count alone rules it out; otherwise when its length,
// measured off the user-interface thread, turns out too long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr const char* kDdeServiceName = "VURO Analysis";
// Size of the reply buffer as registration allocates it; a longer reply
// grows it for as long as that reply is built.
inline constexpr std::size_t kDdeReplyBufferSize = 65536;

// Server callback of the service. Accepts every conversation and answers
// requests as listed above; returns 1 for every transaction.
int DDE_Callback(unsigned int handle, const char* topicName, const char* itemName, int xType, int dataFormat,
                 int dataSize, void* dataPtr, void* callbackData);

// Senders: each builds one reply and sends it for item on conversation. A
// reply the run-time refuses to send shows "DDE Message" / "ServerDDEWrite Error";
// a reply too long for the service is refused without it (see above).
// Return 0, or -1 when the reply was not sent.
//
// Integers, last to first.
int DDE_Send_Int(const std::int32_t* values, int count, unsigned int conversation, const char* item);
// Values; order 0 last to first, otherwise first to last.
int DDE_Send_Data_Double(const double* values, int count, unsigned int conversation, const char* item,
                         int order);
int DDE_Send_Data_Single(const float* values, int count, unsigned int conversation, const char* item,
                         int order);
// Values relative to the largest of them and 0.0 (v / m x 100), last to first;
// unscaled when no value is above 0.0. A count below 1 sends the empty text.
int DDE_Send_Relative(const float* values, int count, unsigned int conversation, const char* item);

// Start-up: allocates the reply buffer and registers the service with
// DDE_Callback. folder is where the service's socket goes (empty: the user's
// runtime folder). Returns 0, or -1 when the service could not be registered;
// status, when given, receives the run-time's status code.
int RegisterDdeService(const std::string& folder = {}, int* status = nullptr);
// The message that tells the user the service could not be registered (with
// the status RegisterDdeService gave), so the plot assistant cannot connect.
std::string DdeServiceUnavailableText(int status);
// Shutdown: releases the reply buffer and unregisters the service.
void ReleaseDdeService();
