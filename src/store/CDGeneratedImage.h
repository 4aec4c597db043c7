#pragma once

#include "DetailsRecordRow.h"

// Row of one image generation.
using CDGeneratedImage = DetailsRecordRow<StoreEntity::GeneratedImage>;
