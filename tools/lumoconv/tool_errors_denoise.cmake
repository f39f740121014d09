# lumoconv denoise: bad invocations and inputs.
file(WRITE ${WORK_DIR}/dn_text.y4m "plain text, no video here\n")
file(WRITE ${WORK_DIR}/dn_odd.y4m "YUV4MPEG2 W7 H8 F25:1 Ip A1:1 C420jpeg\n")
file(WRITE ${WORK_DIR}/dn_short.y4m "YUV4MPEG2 W8 H8 F25:1 Ip A1:1 C420jpeg\nFRAME\n0123456789")
file(WRITE ${WORK_DIR}/dn_bad_frame.y4m "YUV4MPEG2 W2 H2 F25:1 Ip A1:1 C420jpeg\nFRAME\n012345FRAMX\n012345")
file(WRITE ${WORK_DIR}/dn_ok.y4m "YUV4MPEG2 W2 H2 F25:1 Ip A1:1 C420jpeg\nFRAME\n012345")
list(APPEND cases
  "denoise|expected IN.y4m OUT.y4m"
  "denoise ${WORK_DIR}/dn_ok.y4m|expected IN.y4m OUT.y4m"
  "denoise ${WORK_DIR}/dn_ok.y4m a.y4m b.y4m|expected IN.y4m OUT.y4m"
  "denoise --median ${WORK_DIR}/dn_ok.y4m ${WORK_DIR}/o.y4m|unknown option '--median'"
  "denoise --strength|--strength needs auto or a noise level"
  "denoise --strength loud ${WORK_DIR}/dn_ok.y4m ${WORK_DIR}/o.y4m|not 'loud'"
  "denoise --strength -2 ${WORK_DIR}/dn_ok.y4m ${WORK_DIR}/o.y4m|not '-2'"
  "denoise ${WORK_DIR}/dn_missing.y4m ${WORK_DIR}/o.y4m|dn_missing.y4m: cannot open"
  "denoise ${WORK_DIR}/dn_text.y4m ${WORK_DIR}/o.y4m|dn_text.y4m: not a Y4M stream"
  "denoise ${WORK_DIR}/dn_odd.y4m ${WORK_DIR}/o.y4m|odd size 7x8"
  "denoise --temporal ${WORK_DIR}/dn_short.y4m ${WORK_DIR}/o.y4m|truncated"
  "denoise ${WORK_DIR}/dn_bad_frame.y4m ${WORK_DIR}/o.y4m|expected FRAME"
  "denoise ${WORK_DIR}/dn_ok.y4m ${WORK_DIR}/no/such/dir/o.y4m|o.y4m"
)
