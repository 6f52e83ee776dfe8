#pragma once
// A message-box service for tests: records every box and answers from a
// script, then with `otherwise` (Ok unless set) once the script is used up.

#include <deque>
#include <string>
#include <vector>

#include "workspace/MessageBoxService.h"

namespace plc::test {

class RecordingMessageBoxService : public IMessageBoxService {
public:
    std::vector<MessageBoxRequest> asked;
    std::deque<MessageBoxAnswer> answers;
    MessageBoxAnswer otherwise = MessageBoxAnswer::Ok;

    MessageBoxAnswer Ask(const MessageBoxRequest& request) override {
        asked.push_back(request);
        if (answers.empty()) return otherwise;
        MessageBoxAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // The texts asked, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& r : asked) texts.push_back(r.text);
        return texts;
    }
    // The boxes asked as "title|text", in order.
    std::vector<std::string> TitlesAndTexts() const {
        std::vector<std::string> lines;
        for (const MessageBoxRequest& r : asked) lines.push_back(r.title + "|" + r.text);
        return lines;
    }
};

}  // namespace plc::test
