#pragma once

// A free TCP port on 127.0.0.1 for a WebDriver that cannot choose one itself (geckodriver; on
// Windows every driver is given one). Another process could take the port before the driver binds
// it; the driver then fails to start and the caller sees that failure.

namespace korvel::webdriver {

// Throws WebDriverError when no socket can be opened or no port is free.
int free_loopback_port();

} // namespace korvel::webdriver
