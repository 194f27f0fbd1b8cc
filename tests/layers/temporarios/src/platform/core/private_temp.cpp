// Joins a name pattern to the system temporary directory, creating nothing.
QString privateTempFolder()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("mdfe-XXXXXX"));
}
