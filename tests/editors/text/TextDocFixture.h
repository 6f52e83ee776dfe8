#pragma once
// Text documents for tests: one from lines, with node keys set.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editors/text/ILandSTEditDoc.h"

namespace plc::test {

inline std::unique_ptr<CILandSTEditDoc> MakeTextDoc(const TextLines& lines, int nodeType = 6, int pouId = 4) {
    auto doc = std::make_unique<CILandSTEditDoc>();
    doc->OnNewDocument();
    doc->GetLineArray() = lines;
    doc->SetNodeInfo(nodeType, pouId);
    return doc;
}

}  // namespace plc::test
