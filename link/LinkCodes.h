#pragma once
// The codes that travel in a frame's code field.

#include <cstdint>

namespace plc {

// System messages (frame kind 255).
enum SystemCode : uint16_t {
    SYS_ANNOUNCE_PORT = 252,  // development system -> runtime: u32 listening port
    SYS_LEAVE = 253,          // development system -> runtime: it leaves
};

// User requests of the development system (frame kind 0).
enum RequestCode : uint16_t {
    REQ_BREAKPOINT = 1,
    REQ_SINGLE_STEP = 2,
    REQ_UNUSED = 3,
    REQ_COMMAND = 4,
    REQ_PROJECT = 5,
    REQ_FILE = 6,
    REQ_TAG_NAMESPACE = 7,
    REQ_TARGET_STATE = 8,
};

// Reply codes of the runtime; 0 is the empty reply.
enum ReplyCode : uint16_t {
    RPL_EMPTY = 0,
    RPL_TAG_NAMESPACE = 144,
    RPL_TARGET_STATE = 146,
    RPL_PROJECT = 148,
    RPL_REFUSED = 255,
};

// Notifications of the runtime (frame kind 0).
enum NotificationCode : uint16_t {
    NTF_PROGRAM_VALUES = 129,
    NTF_VARIABLE_LIST = 130,
    NTF_STOP_POSITION = 132,
    NTF_ERROR_CODE = 134,
};

// Operations of a breakpoint request.
enum BreakpointOperation : uint8_t {
    BP_SET = 1,
    BP_CLEAR = 2,
    BP_CLEAR_ALL = 255,
};

}  // namespace plc
