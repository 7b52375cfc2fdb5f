#include "app/pay.h"

#include "console/console.h"
#include "ui/fastttt5.h"
#include "ui/keyttt5.h"
#include "ui/readttt5.h"
#include "ui/strnttt5.h"
#include "ui/winttt5.h"

namespace PAY {

int16_t PAYWEEK = 0;
bool TOTHOURS = false;
double WAGE = 0;
double HOURS = 0;
double OTPAY = 0;
double OTHOURS = 0;
double OTPAY1 = 0;
double PAY = 0;
double TOTALWAGE = 0;

bool DONE = false;
bool OK = false;

void COMPUTE_PAY() {
  const double T = TOTHOURS ? 80 : 40;
  OTPAY = WAGE * 1.5;
  OTHOURS = HOURS - T;
  if (OTHOURS < 0) OTHOURS = 0;
  if (OTHOURS == 0) {
    OTPAY = 0;
    OTPAY1 = 0;
  } else {
    OTPAY1 = OTPAY * OTHOURS;
    if (OTPAY1 < 0) OTPAY1 = 0;
  }
  PAY = WAGE * (HOURS < T ? HOURS : T);
}

void GET_INFO() {}
void REPORT() {}
void OPEN() {}
void END_MENU() {}
void CLOSE() {}

void START_UP() {
  console::START();
  KEYTTT5::START_UP();
  FASTTTT5::START_UP();
  WINTTT5::START_UP();
  STRNTTT5::START_UP();
  READTTT5::START_UP();
}

void MAIN() {
  START_UP();
  console::HALT(0);
}

}  // namespace PAY
