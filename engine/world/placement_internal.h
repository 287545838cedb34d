// What the world module needs of placement: the ties of a sector.
#pragma once

#include "engine/core/kernel/engine.h"

struct Atomic;
struct Light;
struct World;
struct WorldSector;

// The object of a tie, from the tie's link in a sector's list; null for a
// walk's marker.
Atomic* TiedAtomic(ListLink* sectorLink);
Light* TiedLight(ListLink* sectorLink);
// Every tie of the sector, atomic and light ones, released on both sides.
void ReleaseSectorTies(WorldSector* sector);
// Every group, light and camera still placed in the world leaves it.
void RemoveEverythingFromWorld(World* world);
