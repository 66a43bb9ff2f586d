#pragma once
// The PC speaker: tones and the bell. On a terminal both become the terminal's bell.
class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void tone(unsigned hz) = 0;
    virtual void silence() = 0;
    virtual void bell() = 0;
};

void set_speaker(Speaker* speaker);  // nullptr: silent
void sound(unsigned hz);
void nosound();
void bell();
