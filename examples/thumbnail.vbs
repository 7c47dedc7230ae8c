' cscript thumbnail.vbs INPUT OUTPUT: fits a picture into 160 x 120 as a JPEG file.
Const JPG = 15
Set job = CreateObject("QTranscoder.QTranscodeItem")
job.Init WScript.Arguments(0), WScript.Arguments(1), JPG
job.SetImageParams 160, 120

Set transcoder = CreateObject("QTranscoder.QTranscoder")
transcoder.Init job
On Error Resume Next
result = transcoder.Transcode()
If Err.Number <> 0 Then WScript.Echo Err.Description : WScript.Quit 1 ' the error record, in XML
WScript.Quit Abs(result) ' 0 for Completed
