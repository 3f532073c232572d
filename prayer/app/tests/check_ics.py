#!/usr/bin/python3
"""Reads an iCalendar file with the icalendar library and prints each event as
"SUMMARY<TAB>start in UTC (YYYY-MM-DD HH:MM)<TAB>UID", after checking what every importer needs."""
import sys
from datetime import timezone

import icalendar

with open(sys.argv[1], 'rb') as f:
    cal = icalendar.Calendar.from_ical(f.read())
assert cal['VERSION'] == '2.0', cal.get('VERSION')
assert 'PRODID' in cal
zones = {str(tz['TZID']): tz.to_tz() for tz in cal.walk('VTIMEZONE')}
uids = set()
for event in cal.walk('VEVENT'):
    for key in ('UID', 'DTSTAMP', 'DTSTART', 'SUMMARY'):
        assert key in event, key
    start = event['DTSTART']
    tzid = start.params.get('TZID')
    assert tzid in zones, tzid
    moment = zones[tzid].localize(start.dt.replace(tzinfo=None)) if hasattr(zones[tzid], 'localize') \
        else start.dt.replace(tzinfo=zones[tzid])
    uid = str(event['UID'])
    assert uid not in uids, uid
    uids.add(uid)
    print(f"{event['SUMMARY']}\t{moment.astimezone(timezone.utc):%Y-%m-%d %H:%M}\t{uid}")
