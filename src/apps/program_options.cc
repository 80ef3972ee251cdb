/*
 * Holds the help texts of the three programs and turns them into the specification that the shared
 * command-line reader works from. spec_of() picks the texts and limits for one program,
 * read_program_command_line() adds the caller's own options and lets the reader act on the
 * arguments. A status that comes back means the program ends; no status means it goes on with the
 * arguments filled in.
 */
#include "apps/program_options.h"

#include <filesystem>
#include <iostream>

#include "core/command_line.h"
#include "core/delivered_files.h"
#include "platform/real_system.h"

namespace kv {

namespace {

// Each environment block ends in a newline so that blocks can be joined in any order; the names
// start at column 2 and the explanations at column 12.
constexpr std::string_view kSound =
    "  KV_SOUND  salida del sonido: sin definir, el dispositivo por omisión (si no\n"
    "            abre ninguno, silencio a tiempo real); none, silencio; wav:ARCHIVO,\n"
    "            silencio y todo lo que suena grabado en ARCHIVO; otro texto, el\n"
    "            dispositivo cuyo nombre lo contiene (la interfaz del equipo)\n";

constexpr std::string_view kKey =
    "  KV_KEY    manipulación del transceptor por kv39:\n"
    "              serial:RUTA[,key=rts][,ptt=rts|dtr]  puerto serie\n"
    "              rigctld:HOST:PUERTO                  rigctld de Hamlib\n"
    "              hamlib:MODELO:RUTA[,baud=N]          equipo por Hamlib\n";

constexpr std::string_view kKv37About =
    "Práctica de código Morse (CW): grupos al azar, indicativos, países, ciudades\n"
    "y nombres, QSO y pile-up simulados, configuración de tono, velocidad y\n"
    "pausas. Lee y graba el archivo de parámetros Q0XYZ???.005 (los ??? son tres\n"
    "bytes 0xFF) de la carpeta actual; 'kv37 --init' lo crea la primera vez.\n"
    "La opción E del menú inicia kv39 (emisión) y H la ayuda (kv37hlp).";

constexpr std::string_view kKv37Environment =
    "  KV_BAND   condiciones de banda de las prácticas, lista separada por comas,\n"
    "            por ejemplo snr=6,qrn,qsb,qrm,bw=500,callers=3\n"
    "  KV_COPY   1, repaso, koch, koch:N o eco: práctica de copia, curso Koch o eco\n"
    "  KV_CALL   el indicativo propio en el concurso (--concurso); por omisión Q0XYZ\n";

constexpr std::string_view kKv39About =
    "Módulo de emisión: manipula el transceptor desde el teclado, con ocho\n"
    "memorias (F1 a F8), los signos AR KN SK BT (F9 a F12), la velocidad con + y -\n"
    "y archivos de texto. Lo inicia la opción E de kv37; lee y graba el archivo\n"
    "de parámetros de la carpeta actual ('kv37 --init' lo crea).";

constexpr std::string_view kHelpAbout =
    "Muestra un archivo de texto en una ventana de 78 columnas: las flechas, Re Pág,\n"
    "Av Pág, Inicio y Fin lo recorren, Escape termina. Sin ARCHIVO muestra KV37.HLP\n"
    "de la carpeta actual o, si allí no está, el de la instalación (share/kv37);\n"
    "si no hay ninguno, pregunta el nombre.";

// Joins the blocks and drops a single final newline: "a\n" and "b\n" give "a\nb". An empty list
// gives an empty string, which the test before back() allows for.
std::string all_of(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (auto part : parts) joined += part;
  if (!joined.empty() && joined.back() == '\n') joined.pop_back();
  return joined;
}

// Has the shape of an option's action, two streams in and an exit status out, so the table can
// name it directly.
int init_here(std::ostream& out, std::ostream& err) {
  return init_settings_file(".", delivered_folder(executable_directory()), out, err);
}

CommandLineSpec spec_of(Program program) {
  CommandLineSpec spec;
  switch (program) {
    case Program::kv37:
      spec.program = "kv37";
      spec.usage = "kv37 [OPCIÓN]";
      spec.about = kKv37About;
      spec.options = {
          {"--init", "copia el archivo de parámetros de entrega en la carpeta actual", init_here},
      };
      // The last piece is indented as a continuation line of KV_KEY's entry, so it has to come
      // straight after kKey.
      spec.environment = all_of(
          {kSound, kKv37Environment, kKey, "            (kv37 la pasa a kv39 con las demás)\n"});
      break;
    case Program::kv39:
      spec.program = "kv39";
      spec.usage = "kv39 [OPCIÓN]";
      spec.about = kKv39About;
      spec.environment = all_of({kSound, kKey});
      break;
    case Program::kv37hlp:
      spec.program = "kv37hlp";
      spec.usage = "kv37hlp [OPCIÓN] [ARCHIVO]";
      spec.about = kHelpAbout;
      spec.arguments = "  ARCHIVO   el archivo de texto que se muestra (por omisión KV37.HLP)";
      // The largest size_t, so in practice the number of file names is not limited here.
      spec.max_arguments = static_cast<size_t>(-1);
      spec.environment = all_of({kSound});
      break;
  }
  return spec;
}

}  // namespace

std::optional<int> read_program_command_line(Program program, int argc, char** argv,
                                             std::vector<std::string>& arguments,
                                             std::vector<CommandOption> extra) {
  // Skips the program's name. With argc 0 there is no name, and starting at argv + 1 would put the
  // start of the range past its end.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  CommandLineSpec spec = spec_of(program);
  // The caller's options go after the shared ones, so for kv37 --init stands before --progreso and
  // --concurso.
  for (auto& option : extra) spec.options.push_back(std::move(option));
  auto status = read_command_line(spec, args, arguments, std::cout, std::cerr);
  // A help or version that never reached its reader (a full disk, a closed
  // pipe) is no success.
  if (status && !std::cout.flush()) {
    std::cerr << spec.program << ": no se pudo escribir la salida\n";
    return 1;
  }
  return status;
}

}  // namespace kv
