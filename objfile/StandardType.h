#pragma once
// The standard-type slots of the types table: the types every project has,
// whose records the compiler makes before any of the project's own.

namespace plc {

enum StandardType : int {
    stBOOL,
    stINT,
    stDINT,
    stSINT,
    stREAL,
    stTIME,
    stDATE,
    stBYTE,
    stWORD,
    stDWORD,
    stFBCALL,
    stANY_NUM,  // REAL's record
    stANY_BIT,  // DWORD's record
    kStandardTypeCount
};

}  // namespace plc
