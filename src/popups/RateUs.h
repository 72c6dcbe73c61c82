#pragma once

#include <string>

#include "popups/PopupBase.h"

namespace orvo::popups {

// Asks the player to rate the app: a high rating goes to the store (or the system's review prompt), a low one
// gets a thank-you panel with a five-choice survey, a middle one just closes. Every rating is told to the sales
// facility first.
class RateUs : public PopupBase {
public:
    std::string_view className() const override { return "RateUs"; }
    void init(const TableRef& params) override;

private:
    Value onStar(runtime::Args args);
    Value onRate(runtime::Args args);
    Value onChoice(runtime::Args args);
    Value onSubmit(runtime::Args args);
    Value onClose(runtime::Args args);
    void showSurvey();
    // The five choices as "0"/"1" joined by "_".
    std::string answer() const;
    void close();
    void unwire();
    TableRef biParams() const;
    TableRef biParamsWithStars() const;

    double surveyMax_ = 2;
    double storeMin_ = 4;
    // The rate as the star's id gives it, and as a number for the bounds.
    std::string rateText_ = "0";
    int rate_ = 0;
    bool picked_ = false;
};

}  // namespace orvo::popups
