// The desktop services of U_MERVA without a window: PDF merging, the shell and special folders.
#include "frame/U_MERVA.h"
#include "platform/core/private_temp.h"
#include "platform/desktop/pdf_merge.h"
#include "platform/desktop/shell.h"
#include "platform/desktop/special_folders.h"

#include <QFileInfo>
#include <QLibrary>
#include <QProcess>

QString MesclaPDF(const QStringList& arquivos, const QString& nome)
{
    const QString saida = platform::privateTempFile(nome);
    desktop::mergePdf(arquivos, saida);
    return saida;
}

bool AbreArquivo(const QString& arquivo)
{
    // isFile is false for a folder as well as for a missing path, and && then keeps the request
    // from reaching the shell.
    return QFileInfo(arquivo).isFile() && desktop::shell().open(arquivo);
}

bool ImprimeArquivo(const QString& arquivo)
{
    return QFileInfo(arquivo).isFile() && desktop::shell().print(arquivo);
}

bool ExecutaComoAdministrador(const QString& programa, const QString& parametros)
{
    // splitCommand breaks at spaces but keeps double-quoted pieces whole: /a "b c" becomes the two
    // arguments /a and b c. The exit code of the program is not reported.
    return desktop::shell().runElevated(programa, QProcess::splitCommand(parametros)).started;
}

bool VerificaDLL(const QString& arquivo)
{
    // Loading maps the library into the process, so a file that exists but whose dependencies
    // cannot be resolved also answers false.
    QLibrary library(arquivo);
    if (!library.load())
        return false;
    library.unload();
    return true;
}

QString BuscaDiretorioSistema()
{
    return desktop::systemFolder();
}

QString BuscaPastaEspecial(int csidl)
{
    return desktop::specialFolder(csidl);
}

QString BuscaPastaDadosComuns()
{
    return BuscaPastaEspecial(desktop::csidl::CommonAppData);
}
