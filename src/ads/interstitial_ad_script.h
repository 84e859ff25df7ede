#pragma once
// Starts the ad service when it is created, with the game id of the platform the program
// runs on, and logs how the start went.
#include <string>

#include "platform/ad_service.h"
#include "platform/behaviour.h"

class InterstitialAdScript : public ek::Behaviour {
    EK_TYPE(InterstitialAdScript);
    std::string _androidGameId;
    std::string _iOSGameId;
    bool _testMode = true;

    void Initialize();

    void on_create() override;
    // The service's answers.
    void on_initialization_complete();
    void on_initialization_failed(ek::AdError error, const std::string& message);

private:
    std::string _gameId;
};
