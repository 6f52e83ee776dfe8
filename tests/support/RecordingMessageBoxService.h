#pragma once
// A message-box service for tests: records every box and answers from a
// script (then Ok when the script is used up).

#include <deque>
#include <vector>

#include "workspace/MessageBoxService.h"

namespace plc::test {

class RecordingMessageBoxService : public IMessageBoxService {
public:
    std::vector<MessageBoxRequest> asked;
    std::deque<MessageBoxAnswer> answers;

    MessageBoxAnswer Ask(const MessageBoxRequest& request) override {
        asked.push_back(request);
        if (answers.empty()) return MessageBoxAnswer::Ok;
        MessageBoxAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace plc::test
