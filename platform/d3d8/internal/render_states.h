// The render states, one row each where a state has a default other than 0 or a
// part in drawing: the value a new or reset device gives it, and what it feeds.
// A state with no row defaults to 0 and feeds nothing. Adding a state is one row.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

// Which part of drawing a state feeds: the program's code, the raster state, or a group of uniforms.
enum class Feeds : std::uint8_t { Nothing, Key, Raster, Fog, Lighting, Constants };

// A default that holds only when the device was made a certain way; 0 otherwise.
enum class OnlyWith : std::uint8_t { Always, AutoDepthStencil, SoftwareProcessing };

struct RenderStateInfo {
  DWORD value = 0;
  Feeds feeds = Feeds::Nothing;
  OnlyWith onlyWith = OnlyWith::Always;
};

struct RenderStateRow {
  D3DRENDERSTATETYPE state;
  RenderStateInfo info;
};

constexpr DWORD FloatBits(float f) { return std::bit_cast<DWORD>(f); }

// clang-format off
inline constexpr RenderStateRow kRenderStateRows[] = {
    {D3DRS_ZENABLE,                  {D3DZB_TRUE, Feeds::Raster, OnlyWith::AutoDepthStencil}},
    {D3DRS_FILLMODE,                 {D3DFILL_SOLID, Feeds::Raster}},
    {D3DRS_SHADEMODE,                {D3DSHADE_GOURAUD, Feeds::Key}},
    {D3DRS_ZWRITEENABLE,             {TRUE, Feeds::Raster}},
    {D3DRS_ALPHATESTENABLE,          {FALSE, Feeds::Key}},
    {D3DRS_LASTPIXEL,                {TRUE, Feeds::Nothing}},
    {D3DRS_SRCBLEND,                 {D3DBLEND_ONE, Feeds::Raster}},
    {D3DRS_DESTBLEND,                {D3DBLEND_ZERO, Feeds::Raster}},
    {D3DRS_CULLMODE,                 {D3DCULL_CCW, Feeds::Raster}},
    {D3DRS_ZFUNC,                    {D3DCMP_LESSEQUAL, Feeds::Raster}},
    {D3DRS_ALPHAREF,                 {0, Feeds::Constants}},
    {D3DRS_ALPHAFUNC,                {D3DCMP_ALWAYS, Feeds::Key}},
    {D3DRS_ALPHABLENDENABLE,         {FALSE, Feeds::Raster}},
    {D3DRS_FOGENABLE,                {FALSE, Feeds::Key}},
    {D3DRS_SPECULARENABLE,           {FALSE, Feeds::Key}},
    {D3DRS_FOGCOLOR,                 {0, Feeds::Fog}},
    {D3DRS_FOGTABLEMODE,             {D3DFOG_NONE, Feeds::Key}},
    {D3DRS_FOGSTART,                 {FloatBits(0.0f), Feeds::Fog}},
    {D3DRS_FOGEND,                   {FloatBits(1.0f), Feeds::Fog}},
    {D3DRS_FOGDENSITY,               {FloatBits(1.0f), Feeds::Fog}},
    {D3DRS_ZBIAS,                    {0, Feeds::Raster}},
    {D3DRS_RANGEFOGENABLE,           {FALSE, Feeds::Key}},
    {D3DRS_STENCILENABLE,            {FALSE, Feeds::Raster}},
    {D3DRS_STENCILFAIL,              {D3DSTENCILOP_KEEP, Feeds::Raster}},
    {D3DRS_STENCILZFAIL,             {D3DSTENCILOP_KEEP, Feeds::Raster}},
    {D3DRS_STENCILPASS,              {D3DSTENCILOP_KEEP, Feeds::Raster}},
    {D3DRS_STENCILFUNC,              {D3DCMP_ALWAYS, Feeds::Raster}},
    {D3DRS_STENCILREF,               {0, Feeds::Raster}},
    {D3DRS_STENCILMASK,              {0xFFFFFFFF, Feeds::Raster}},
    {D3DRS_STENCILWRITEMASK,         {0xFFFFFFFF, Feeds::Raster}},
    {D3DRS_TEXTUREFACTOR,            {0xFFFFFFFF, Feeds::Constants}},
    {D3DRS_CLIPPING,                 {TRUE, Feeds::Nothing}},
    {D3DRS_LIGHTING,                 {TRUE, Feeds::Key}},
    {D3DRS_AMBIENT,                  {0, Feeds::Lighting}},
    {D3DRS_FOGVERTEXMODE,            {D3DFOG_NONE, Feeds::Key}},
    {D3DRS_COLORVERTEX,              {TRUE, Feeds::Key}},
    {D3DRS_LOCALVIEWER,              {TRUE, Feeds::Key}},
    {D3DRS_NORMALIZENORMALS,         {FALSE, Feeds::Key}},
    {D3DRS_DIFFUSEMATERIALSOURCE,    {D3DMCS_COLOR1, Feeds::Key}},
    {D3DRS_SPECULARMATERIALSOURCE,   {D3DMCS_COLOR2, Feeds::Key}},
    {D3DRS_AMBIENTMATERIALSOURCE,    {D3DMCS_MATERIAL, Feeds::Key}},
    {D3DRS_EMISSIVEMATERIALSOURCE,   {D3DMCS_MATERIAL, Feeds::Key}},
    {D3DRS_SOFTWAREVERTEXPROCESSING, {TRUE, Feeds::Nothing, OnlyWith::SoftwareProcessing}},
    {D3DRS_POINTSIZE,                {FloatBits(1.0f), Feeds::Constants}},
    {D3DRS_POINTSCALE_A,             {FloatBits(1.0f), Feeds::Nothing}},
    {D3DRS_MULTISAMPLEANTIALIAS,     {TRUE, Feeds::Nothing}},
    {D3DRS_MULTISAMPLEMASK,          {0xFFFFFFFF, Feeds::Nothing}},
    {D3DRS_PATCHSEGMENTS,            {FloatBits(1.0f), Feeds::Nothing}},
    {D3DRS_POINTSIZE_MAX,            {FloatBits(64.0f), Feeds::Nothing}},
    {D3DRS_COLORWRITEENABLE,         {0xF, Feeds::Raster}},
    {D3DRS_BLENDOP,                  {D3DBLENDOP_ADD, Feeds::Raster}},
};
// clang-format on

// The rows by state; a state listed twice fails to compile.
inline constexpr auto kRenderStates = [] {
  std::array<RenderStateInfo, kD3DRenderStateCount> a{};
  std::array<bool, kD3DRenderStateCount> seen{};
  for (const RenderStateRow& r : kRenderStateRows) {
    if (seen[r.state]) throw "render state listed twice";
    seen[r.state] = true;
    a[r.state] = r.info;
  }
  return a;
}();

}  // namespace d3d8
