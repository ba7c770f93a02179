#pragma once

#include "WQBaseBrust.h"

// Tracks points like the common brush and draws nothing; no control of the editor selects it.
class WQMosaicBrush : public WQBaseBrust {};
