// The sound library's own result codes: the operation result, the file-layer
// result and the WAVE parser's result, each with the name the library reports.
#pragma once

#include <cstdint>

using SondrelResult = std::uint32_t;
using SondrelFileResult = std::uint32_t;
using SondrelParseResult = std::uint32_t;

// One list of every named operation result; expanded into the constants and
// the name table.
#define SONDREL_RESULTS(X)                       \
  X(SN_OK, 0x0000)                               \
  X(SN_FAILED_CREATEDIRECTSOUNDOBJ, 0x8000)      \
  X(SN_FAILED_INITIALIZEDIRECTSOUND8, 0x8001)    \
  X(SN_FAILED_SETCOOPLEVEL, 0x8002)              \
  X(SN_FAILED_CREATEPRIMARYBUFFER, 0x8003)       \
  X(SN_FAILED_SETFORMATPRIMARY, 0x8004)          \
  X(SN_FAILED_GETLISTER, 0x8005)                 \
  X(SN_FAILED_PLAYPRIMARY, 0x8006)               \
  X(SN_FAILED_PLAYSECONDARY, 0x8007)             \
  X(SN_FAILED_GETSECONDARY3DBUFFER, 0x8008)      \
  X(SN_FAILED_SETPOSITION, 0x8009)               \
  X(SN_FAILED_SETPAN, 0x800A)                    \
  X(SN_FAILED_SETVOLUME, 0x800B)                 \
  X(SN_FAILED_NODS8OBJECT, 0x800C)               \
  X(SN_FAILED_GETCAPS, 0x800D)                   \
  X(SN_FAILED_NOTINITIALIZED, 0x800E)            \
  X(SN_FAILED_CREATESECONDARYBUFFER, 0x800F)     \
  X(SN_FAILED_QUERYIKSPROPERYSET, 0x8010)        \
  X(SN_FAILED_CREATEDSBDUMMY, 0x8011)            \
  X(SN_FAILED_CREATEDSBDUMMY8, 0x8012)           \
  X(SN_FAILED_CREATEDSBDUMMY3D8, 0x8013)         \
  X(SN_FAILED_GETEAXINTERFACE, 0x8014)           \
  X(SN_FAILED_SETENVIRONMENT, 0x8015)            \
  X(SN_FAILED_ENUMERATE, 0x8016)                 \
  X(SN_FAILED_SETLISTENERPOSITION, 0x8017)       \
  X(SN_FAILED_SETLISTENERORIENTATION, 0x8018)    \
  X(SN_FAILED_COMMITDEFERRED, 0x8019)            \
  X(SN_FAILED_WRONGCALLFORPLAYLIST, 0x801A)      \
  X(SN_FAILED_NOFREEPLAYLISTCHANNEL, 0x801B)     \
  X(SN_FAILED_STOPSECONDARYBUFFER, 0x801C)       \
  X(SN_FAILED_GETSTATUS, 0x801D)                 \
  X(SN_FAILED_SAMPLENOTACTIVEINPLAYLIST, 0x801E) \
  X(SN_FAILED_PLAYLISTNOTACTIVE, 0x801F)         \
  X(SN_FAILED_SFXIS3D, 0x8020)                   \
  X(SN_FAILED_SFXIS2D, 0x8021)                   \
  X(SN_FAILED_SETCONEOUTSIDEVOL, 0x8022)         \
  X(SN_FAILED_SETCONEANGLES, 0x8023)             \
  X(SN_FAILED_SETCONEORIENTATION, 0x8024)        \
  X(SN_FAILED_SETROLLOFF, 0x8025)                \
  X(SN_FAILED_NOENDMARKINSCENELIST, 0x8100)      \
  X(SN_FAILED_NOENDMARKINSFXLIST, 0x8101)        \
  X(SN_FAILED_DUPLICATEINSFXLIST, 0x8102)        \
  X(SN_FAILED_DUPLICATEINSCENELIST, 0x8103)      \
  X(SN_FAILED_SAMPLEDOESNOTEXIST, 0x8104)        \
  X(SN_FAILED_TOOMANYSFXINGLOBALLIST, 0x8105)    \
  X(SN_FAILED_MISSINGPOINTERTOEVENTLIST, 0x8106) \
  X(SN_FAILED_SCENEALREADYLOADED, 0x8107)        \
  X(SN_FAILED_SFXDOESNOTEXISTINSCENE, 0x8108)    \
  X(SN_FAILED_SCENENOTLOADED, 0x8109)            \
  X(SN_FAILED_DSBALREADYALLOCATED, 0x810A)       \
  X(SN_FAILED_FILEERROR, 0x810B)                 \
  X(SN_FAILED_PARSEERROR, 0x810C)                \
  X(SN_FAILED_DSHOW_COINITIALIZE, 0x8200)        \
  X(SN_FAILED_DSHOW_GRAPHBUILDER, 0x8201)        \
  X(SN_FAILED_DSHOW_MEDIACONTROL, 0x8203)        \
  X(SN_FAILED_DSHOW_MEDIASEEKING, 0x8204)        \
  X(SN_FAILED_DSHOW_MEDIAEVENT, 0x8205)          \
  X(SN_FAILED_DSHOW_BASICAUDIO, 0x8206)          \
  X(SN_FAILED_FILENOTFOUND, 0x8280)              \
  X(SN_FAILED_ADDSOURCEFILTER, 0x8281)           \
  X(SN_FAILED_LOCATESTREAM1, 0x8282)             \
  X(SN_FAILED_RENDERFILTERS, 0x8283)             \
  X(SN_FAILED_SEEKPOSITION, 0x8284)              \
  X(SN_FAILED_GETFILTERCLASSID, 0x8285)          \
  X(SN_FAILED_PINSENUMINTERFACE, 0x8286)         \
  X(SN_FAILED_FINDPIN, 0x8287)                   \
  X(SN_FAILED_GENERIC, 0xF000)

// The three lists reuse the same numbers: 0x8001 is SN_FILE_FAILED_OPEN here,
// SN_FAILED_INITIALIZEDIRECTSOUND8 among the operation results and SN_PARSE_FAILED_NOWAVEMARK
// among the parser's. All three result types are aliases of one integer type, so the compiler
// accepts a code of the wrong family; the caller has to know which list a code belongs to.
#define SONDREL_FILE_RESULTS(X)                      \
  X(SN_FILE_OK, 0x0000)                              \
  X(SN_FILE_FAILED_OPEN, 0x8001)                     \
  X(SN_FILE_FAILED_READ, 0x8003)                     \
  X(SN_FILE_FAILED_CLOSE, 0x8004)                    \
  X(SN_FILE_FAILED_NOFILENAME, 0x8005)               \
  X(SN_FILE_FAILED_NOMEMORYPOINTER, 0x8006)          \
  X(SN_FILE_FAILED_NOFILEPOINTER, 0x8007)            \
  X(SN_FILE_FAILED_NOFILESIZEPOINTER, 0x8008)        \
  X(SN_FILE_FAILED_NOBYTESTOREAD, 0x8009)            \
  X(SN_FILE_FAILED_NOPOINTERTOMEMORYPOINTER, 0x800A) \
  X(SN_FILE_FAILED_STREAMID_MISMATCH, 0x800B)

// The gap at 0x8004 is taken by kSondrelParseNoDataChunk, declared below and outside the list, so
// the name lookup returns null for it. An entry added here gains both a constant and a row in the
// name table, and its spelling is the text reported, so renaming an entry changes that text too.
// Every line but the last needs its closing backslash.
#define SONDREL_PARSE_RESULTS(X)                  \
  X(SN_PARSE_OK, 0x0000)                          \
  X(SN_PARSE_FAILED_NORIFFMARK, 0x8000)           \
  X(SN_PARSE_FAILED_NOWAVEMARK, 0x8001)           \
  X(SN_PARSE_FAILED_NOfmtMARK, 0x8002)            \
  X(SN_PARSE_FAILED_NOTPCMWAVEDATA, 0x8003)       \
  X(SN_PARSE_FAILED_DIRECTSOUNDBUFFER, 0x8005)    \
  X(SN_PARSE_FAILED_RELEASEDSB, 0x8006)           \
  X(SN_PARSE_FAILED_DIRECTSOUNDBUFFER8, 0x8007)   \
  X(SN_PARSE_FAILED_DIRECTSOUND3DBUFFER8, 0x8008) \
  X(SN_PARSE_FAILED_NODIRECTSOUND8OBJECT, 0x8009) \
  X(SN_PARSE_FAILED_LOCKDSB8, 0x800A)             \
  X(SN_PARSE_FAILED_UNLOCKDSB8, 0x800B)           \
  X(SN_PARSE_FAILED_UPLOADSIZEMISMATCH, 0x800C)

// X(SN_OK, 0x0000) turns into a constant SN_OK of value 0x0000. Being inline, the constants can be
// defined in a header that several sources include. The semicolon is part of the macro, which is
// why the expansions below carry none.
#define SONDREL_DECLARE(name, value) inline constexpr std::uint32_t name = value;
// All three lists expand into the same scope: names must differ across the lists, while values may
// repeat. The list macros themselves stay defined, since the name tables expand them again.
SONDREL_RESULTS(SONDREL_DECLARE)
SONDREL_FILE_RESULTS(SONDREL_DECLARE)
SONDREL_PARSE_RESULTS(SONDREL_DECLARE)
#undef SONDREL_DECLARE

// Codes the music player reports that have no name.
inline constexpr SondrelResult kSondrelTrackOutOfRange = 0x810D;
// playMusic reports this after the track has already been started, so the code does not mean that
// nothing plays; setMusicVolume reports it with the new volume already stored.
inline constexpr SondrelResult kSondrelMusicVolumeRefused = 0x810E;
// Reported by playMusic when the loaded track refuses to stop before the change of source; the
// newly added source is then taken out of the graph again.
inline constexpr SondrelResult kSondrelMusicStopFailed = 0x8288;
// The parser's code for a file without a "data" chunk, which has no name.
inline constexpr SondrelParseResult kSondrelParseNoDataChunk = 0x8004;

// The name of a code, or null when the code has none.
const char* SondrelResultName(SondrelResult code);
// Only for codes of the file list: 0x8005 gives SN_FILE_FAILED_NOFILENAME here but
// SN_FAILED_GETLISTER from SondrelResultName. The text is a string literal, so the caller may keep
// the pointer and must not free it.
const char* SondrelFileResultName(SondrelFileResult code);
// For codes of the parser's list, where 0x8005 means SN_PARSE_FAILED_DIRECTSOUNDBUFFER.
const char* SondrelParseResultName(SondrelParseResult code);
