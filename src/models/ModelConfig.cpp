#include "ModelConfig.h"
