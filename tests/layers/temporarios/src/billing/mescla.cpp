// Builds temporary paths; the scratch directory disappears when its object leaves scope.
QString mesclado()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Merge.pdf"));
}

void rascunho()
{
    QTemporaryFile arquivo;
    QTemporaryDir pasta(QDir(platform::privateTempFolder()).filePath(QStringLiteral("x-XXXXXX")));
}
