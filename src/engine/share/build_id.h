#pragma once
// The id of this build's code and data (12 hex digits): two builds of the same sources
// have the same one, on the desktop and in the browser alike. A shared run carries it,
// since it replays to the same end only on the code and data it was played with.
namespace ek {

const char* build_id();

}  // namespace ek
