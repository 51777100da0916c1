#include "tvn/app/banner.h"

tvn::BannerBlock tvn_banner __attribute__((used)) = {
    "\r\n"
    "198804121\r\n"
    "TARVO II Network Manager  (C) 1988 Branmor Systems\r\n"
    "Branmor Systems, 1410 Harbor Road, Millbrook, NY 12545\r\n"
    "Orders (800) 555-0148   Support (715) 555-0172\r\n"
    "\x1a",
    {0x70, 0x07, 0x07, 0x0F, 0x07},
    {0x70, 0x07, 0x07, 0x0F, 0x07},
};
