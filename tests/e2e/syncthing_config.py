#!/usr/bin/env python3
"""Makes a generated Syncthing configuration one for the loopback alone, before its first start:
listening on 127.0.0.1 at a port of its own, the other device at its address and nothing else,
every discovery, relay, NAT traversal, STUN, usage and crash report and upgrade off, and the
folder shared with the other device.

Usage: syncthing_config.py CONFIG OWN_PORT GUI_PORT API_KEY OTHER_ID OTHER_PORT FOLDER"""
import sys
import xml.etree.ElementTree as ET

config, own_port, gui_port, api_key, other_id, other_port, folder = sys.argv[1:]
tree = ET.parse(config)
root = tree.getroot()

gui = root.find("gui")
gui.find("address").text = f"127.0.0.1:{gui_port}"
gui.find("apikey").text = api_key

options = root.find("options")
settings = {
    "listenAddress": f"tcp://127.0.0.1:{own_port}",
    "globalAnnounceEnabled": "false",
    "localAnnounceEnabled": "false",
    "relaysEnabled": "false",
    "natEnabled": "false",
    "startBrowser": "false",
    "urAccepted": "-1",
    "urSeen": "3",
    "crashReportingEnabled": "false",
    "autoUpgradeIntervalH": "0",
    "stunKeepaliveStartS": "0",
    "stunKeepaliveMinS": "0",
    "announceLANAddresses": "false",
}
for name, value in settings.items():
    element = options.find(name)
    if element is None:
        element = ET.SubElement(options, name)
    element.text = value
# Only the one listen address and no announce servers at all.
for extra in options.findall("listenAddress")[1:] + options.findall("globalAnnounceServer"):
    options.remove(extra)

own = root.find("device")
own_id = own.get("id")
for address in own.findall("address"):
    address.text = f"tcp://127.0.0.1:{own_port}"
other = ET.SubElement(root, "device", id=other_id, name="other", compression="metadata", introducer="false")
ET.SubElement(other, "address").text = f"tcp://127.0.0.1:{other_port}"
ET.SubElement(other, "autoAcceptFolders").text = "false"

shared = ET.Element("folder", id="journal", label="journal", path=folder, type="sendreceive",
                    rescanIntervalS="3600", fsWatcherEnabled="true", fsWatcherDelayS="1",
                    ignorePerms="false", autoNormalize="true")
for device in (own_id, other_id):
    ET.SubElement(shared, "device", id=device, introducedBy="")
ET.SubElement(shared, "maxConflicts").text = "10"
root.insert(0, shared)
tree.write(config, encoding="utf-8", xml_declaration=False)
