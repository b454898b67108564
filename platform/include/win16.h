// The 16-bit Windows interface that the saver is written against: KERNEL, USER and GDI.
#pragma once

#include "win16/types.h"
#include "win16/kernel.h"
#include "win16/user.h"
#include "win16/gdi.h"
#include "win16/extensions.h"
